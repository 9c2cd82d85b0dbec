// Progress of a long export or import, shown on standard error when it is a terminal and kept
// silent otherwise (a pipe, a file, a test): "Exportando: 45% (450.000 de 1.000.000)".
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fluxora::relatorios {

class Progresso {
 public:
  // `total` is what `avancar` counts up to (0 when unknown); `unidade` names what is counted.
  Progresso(std::string rotulo, int64_t total, std::string unidade);
  // Clears the line it wrote.
  ~Progresso();
  Progresso(const Progresso&) = delete;
  Progresso& operator=(const Progresso&) = delete;

  // Counts `n` more; redraws at the first and then at most five times a second.
  void avancar(int64_t n = 1) {
    feito_ += n;
    if (saida_ && (!escreveu_ || (feito_ & 0x3FF) == 0)) redesenhar();
  }
  // Sets the count (for progress counted in bytes, say).
  void em(int64_t feito) {
    feito_ = feito;
    if (saida_) redesenhar();
  }
  int64_t feito() const { return feito_; }

 private:
  void redesenhar();

  std::string rotulo_, unidade_;
  int64_t total_, feito_ = 0;
  std::FILE* saida_;  // null when standard error is no terminal
  std::chrono::steady_clock::time_point ultimo_{};
  bool escreveu_ = false;
};

}  // namespace fluxora::relatorios
