/*
 * Hands the arguments to runCommand and returns its result as exit code.
 */
#include "comum/commands.h"

int main(int argc, char** argv) {
  return fluxora::comum::runCommand(argc, argv);
}
