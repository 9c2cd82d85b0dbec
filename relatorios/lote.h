// Many operations of the library as one unit of work: an outer level of the connection's
// transaction, in which each operation's own transaction nests as a savepoint. A refused
// operation undoes its own level and nothing else; the unit stays only when it is confirmed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fluxora/errors.h"
#include "interno/banco.h"

namespace fluxora::relatorios {

struct ItemRecusado {
  int64_t item;          // the line of a file, the place in a series
  std::string mensagem;  // why: the library's failure as the tool writes it, or the tool's own
};

class Lote {
 public:
  // Begins the outer level on `db`, the connection the library's operations run on (the calling
  // thread's, after InicializarFX). `simular`: every operation runs and is checked, and the whole
  // unit is rolled back at the end.
  Lote(engine::Connection& db, bool simular);
  // Rolls back what was not confirmed.
  ~Lote() = default;

  // Runs one operation. Returns false when it was refused, and records why; raises what leaves
  // the unit unusable (an engine failure that may have ended the whole transaction).
  bool executar(int64_t item, const std::function<void()>& operacao);
  // Records a refusal of the caller's own (a value that cannot be what its operation takes).
  void recusar(int64_t item, std::string mensagem);
  // True while more operations may run: nothing refused yet, or simulating (a simulation goes on
  // after a refusal to check the rest).
  bool continuar() const { return totalDeRecusas_ == 0 || simular_; }
  // The refusals of the first items (at most kListadas of them), in item order, and how many
  // there were in all.
  std::vector<ItemRecusado> recusas() const;
  int64_t totalDeRecusas() const { return totalDeRecusas_; }
  static constexpr size_t kListadas = 1000;
  // Commits the unit when nothing was refused and it is no simulation; rolls it back otherwise.
  // Returns true when it was committed.
  bool concluir();

 private:
  CDaoTrans nivel_;
  bool simular_;
  std::vector<ItemRecusado> recusas_;  // a heap: the last item listed on top
  int64_t totalDeRecusas_ = 0;
};

}  // namespace fluxora::relatorios
