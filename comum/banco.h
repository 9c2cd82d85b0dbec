// The database a command names in its BANCO argument. Every command opens it here, and nowhere
// else: the tool's own reads and maintenance through `abrirBanco`, the library's operations
// through `entrar`.
#pragma once

#include <memory>
#include <string>

#include "fluxora/fluxora.h"
#include "interno/banco.h"

namespace fluxora::comum {

enum class Abertura {
  Existente,  // the database must exist
  Nova,       // a new file: refused (Recusa, nothing written) when anything exists at the path;
              // on a server, an existing database without tables
};

// Refuses (Recusa) a path where anything exists already: a new database is only ever written
// to a new file. A server URI passes (the engine refuses a database that holds tables).
void exigirArquivoNovo(const std::string& banco);

// A direct connection to the database `banco` (a file, or a postgresql:// URI), with the
// database password setting.
std::unique_ptr<engine::Connection> abrirBanco(const std::string& banco,
                                               Abertura abertura = Abertura::Existente);

// Logs `fx` in on `banco` with the credentials of the environment or the terminal.
void entrar(Fluxora& fx, const std::string& banco);

}  // namespace fluxora::comum
