/*
 * Keeps one line on standard error up to date by writing over it: each redraw starts with a
 * carriage return and ends by erasing whatever a longer text left behind.
 */
#include "relatorios/progresso.h"

#include <unistd.h>

#include "comum/saida.h"

namespace fluxora::relatorios {

using namespace comum;

Progresso::Progresso(std::string rotulo, int64_t total, std::string unidade)
    : rotulo_(std::move(rotulo)),
      unidade_(std::move(unidade)),
      total_(total),
      saida_(isatty(STDERR_FILENO) ? stderr : nullptr) {}

Progresso::~Progresso() {
  if (saida_ && escreveu_) std::fprintf(saida_, "\r\033[K");
}

void Progresso::redesenhar() {
  const auto agora = std::chrono::steady_clock::now();
  if (escreveu_ && agora - ultimo_ < std::chrono::milliseconds(200)) return;
  ultimo_ = agora;
  escreveu_ = true;
  // The division rounds down, so 999 of 1.000 shows 99% and 100% waits for the full count; a total
  // of 0 takes the other branch and divides nothing.
  if (total_ > 0)
    std::fprintf(saida_, "\r%s: %d%% (%s de %s %s)\033[K", rotulo_.c_str(),
                 static_cast<int>(feito_ >= total_ ? 100 : feito_ * 100 / total_),
                 milharesBr(feito_).c_str(), milharesBr(total_).c_str(), unidade_.c_str());
  else
    std::fprintf(saida_, "\r%s: %s %s\033[K", rotulo_.c_str(), milharesBr(feito_).c_str(),
                 unidade_.c_str());
  std::fflush(saida_);
}

}  // namespace fluxora::relatorios
