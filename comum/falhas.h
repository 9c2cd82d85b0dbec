// How the tool fails: a refusal (exit status 1) or a command line it cannot read (exit status 2),
// and the one line that tells people what a library or engine failure means.
#pragma once

#include <stdexcept>
#include <string>

#include "fluxora/errors.h"

namespace fluxora::comum {

constexpr int kSaidaRecusa = 1;
constexpr int kSaidaUsoIncorreto = 2;

// The command line cannot be read: an option or argument missing, unknown, repeated or out of
// its form. The message names it; the tool adds where to find the command's help.
struct UsoIncorreto : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The tool refuses what the command line asks (an existing file, an unknown code, a password
// that cannot be asked for). Nothing was changed.
struct Recusa : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One line for a failure of the library or of the database engine: the description (its line
// feeds joined), then the number and the source. An engine's English text is preceded by a
// Portuguese lead-in with the likely cause and the way out; the library's own Portuguese
// descriptions stand as they are. `senhaDoBanco` is the setting a wrong database password is
// mended in (the destination of a migration has one of its own).
std::string linhaDeFalha(const FluxoraError& e,
                         const std::string& senhaDoBanco = "FLUXORA_DB_PASSWORD");

}  // namespace fluxora::comum
