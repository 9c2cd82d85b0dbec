/*
 * Opens a command's database, either as a direct engine connection or by logging the library in.
 * Creation goes through the new-file check first.
 */
#include "comum/banco.h"

#include <sys/stat.h>

#include "comum/console.h"
#include "comum/falhas.h"
#include "interno/banco.h"

namespace fluxora::comum {

void exigirArquivoNovo(const std::string& banco) {
  if (engine::isServerUri(banco)) return;  // the server's database: the engine checks it is empty
  struct stat st;
  // lstat does not follow links, so even a dangling symbolic link counts as existing.
  if (::lstat(banco.c_str(), &st) == 0)
    throw Recusa("o arquivo " + banco +
                 " já existe e ficou como estava: informe o caminho de um arquivo novo");
}

std::unique_ptr<engine::Connection> abrirBanco(const std::string& banco, Abertura abertura) {
  if (abertura == Abertura::Nova) exigirArquivoNovo(banco);
  engine::OpenOptions o = databaseOptions(banco);
  o.create = abertura == Abertura::Nova;
  return engine::open(o);
}

void entrar(Fluxora& fx, const std::string& banco) {
  // A separate statement, since argument evaluation order is unspecified: login comes before
  // password.
  const std::string login = loginDoConsole();
  fx.InicializarFX(banco, login, senhaDoConsole());
}

}  // namespace fluxora::comum
