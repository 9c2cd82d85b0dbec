// The messages with which the library documents a refused operation, to tell a documented
// refusal from anything else (a crash, an internal error, an undocumented text).
#pragma once

#include <cstdint>
#include <string>

namespace fluxora::reliability {

// The platform's description of an error raised without one (the operation showed its message).
inline const char* const kGenericDescription = "Erro definido pelo aplicativo ou pelo objeto.";

// True for the engine's "database is locked/busy" (a lock that did not clear in time).
bool isEngineBusy(int32_t numero, const std::string& descricao);
// True when the failure carries a documented message: every line of the description (or, for an
// error without a description of its own, of the message box) is a documented line, or it is
// the engine's busy error.
bool isDocumentedRefusal(int32_t numero, const std::string& descricao, const std::string& mensagem);
// The first line of the message that explains a documented refusal, for counting by reason.
std::string refusalReason(const std::string& descricao, const std::string& mensagem);
// What a refusal's reason (as refusalReason gives it, or the harness's "engine busy ...") stands
// for: a lock not had within the busy timeout, balances changed meanwhile (a re-check), the
// entry changed by another workstation (a version check), the entry already settled, an
// unusable master row, or the request itself.
std::string refusalCause(const std::string& reason);

}  // namespace fluxora::reliability
