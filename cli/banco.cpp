/*
 * Opens the database a command names, either directly or through the facade's login, and makes
 * sure beforehand that the path of a new one is free.
 */
#include "banco.h"

#include <sys/stat.h>

#include "console.h"
#include "falhas.h"
#include "frame/session.h"

namespace fluxora::cli {

void exigirArquivoNovo(const std::string& banco) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  if (::lstat(banco.c_str(), &st) == 0)
    throw Recusa("o arquivo " + banco +
                 " já existe e ficou como estava: informe o caminho de um arquivo novo");
}

std::unique_ptr<engine::Connection> abrirBanco(const std::string& banco, Abertura abertura) {
  if (abertura == Abertura::Nova) exigirArquivoNovo(banco);
  engine::OpenOptions o;
  o.path = banco;
  o.create = abertura == Abertura::Nova;
  o.password = databasePasswordSetting();
  return engine::openSqlite(o);
}

void entrar(Fluxora& fx, const std::string& banco) {
  const std::string login = loginDoConsole();
  fx.InicializarFX(banco, login, senhaDoConsole());
}

}  // namespace fluxora::cli
