#include "driver/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) { platform::exit_program(run_program(argc, argv)); }
