/*
 * Hands the command line to runCommand and returns its result as the exit status.
 */
#include "commands.h"

int main(int argc, char** argv) {
  return fluxora::cli::runCommand(argc, argv);
}
