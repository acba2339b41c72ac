#include "driver/driver.h"
#include "platform/host.h"

int main(int argc, char** argv) { platform::exit_program(run_program(argc, argv)); }
