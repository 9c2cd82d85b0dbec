// The terminal of the person running the tool: credentials from the environment or typed, the
// password without echo.
#pragma once

#include <optional>
#include <string>

namespace fluxora::comum {

// The login from FLUXORA_USUARIO, or typed at the terminal.
std::string loginDoConsole();
// The password of a login from FLUXORA_SENHA, or typed once at the terminal without echo.
std::string senhaDoConsole();
// A new password (for `quem`, shown in the prompts) from FLUXORA_SENHA, or typed twice at the
// terminal without echo; the two must match and it cannot be empty. Raises Recusa when there is
// neither the variable nor a terminal.
std::string senhaNova(const std::string& quem);

// Asks `pergunta` (shown with " [s/N]: ") at the terminal and whether the person answered yes
// ("s" or "sim", in any case); nothing when standard input is not a terminal, so that a script
// never waits for an answer.
std::optional<bool> confirmar(const std::string& pergunta);

}  // namespace fluxora::comum
