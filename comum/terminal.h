// Listings on the person's terminal: amounts below zero in red and overdue rows in yellow, and a
// pager for what does not fit the screen, as git does. Neither ever reaches a pipe or a file
// unless asked for.
#pragma once

#include <sys/types.h>

#include <csignal>

#include "comum/saida.h"

namespace fluxora::comum {

// `--cor`: colours on a terminal (auto), always, or never.
enum class Cores { automatico, sempre, nunca };

// Whether a listing in `formato` is written in colours: only a table for people, and with
// automatico only when standard output is a terminal, NO_COLOR is unset or empty and TERM is not
// "dumb".
bool usarCores(Cores cores, Formato formato);

// While it lives, standard output goes through the pager when it is a terminal: $PAGER as the
// person set it (empty or "cat": none), otherwise less (with LESS=FRX unless LESS is set: it
// quits at once when everything fits the screen, keeps the colours and leaves the text on the
// screen), when there is one. Its end waits for the pager to quit; meanwhile an interruption is
// left to the pager.
class Paginador {
 public:
  Paginador();
  ~Paginador();
  Paginador(const Paginador&) = delete;
  Paginador& operator=(const Paginador&) = delete;

 private:
  pid_t pagina_ = -1;
  int saidaAnterior_ = -1;
  struct sigaction interrupcao_ {
  }, saida_{}, cano_{};
};

}  // namespace fluxora::comum
