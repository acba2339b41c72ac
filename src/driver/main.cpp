/*
 * Hands the arguments to the platform layer first, then exits with the run's result.
 */
#include "driver/driver.h"
#include "platform/host.h"

int main(int argc, char** argv) {
    platform::start_program();
    platform::command_line(argc, argv);
    platform::exit_program(run_program(argc, argv));
}
