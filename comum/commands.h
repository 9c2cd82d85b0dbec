// The commands of the `fluxora` binary: the tool's (cli/) and the web face's (`servir`, web/).
// A command is a class whose members are its options: `declarar`
// declares each option once on its CLI11 App (name, value name, help text, whether it is
// required), and the help, the refusal of unknown options and the reading of values all come
// from those declarations; `executar` then does the work. A command registers itself with a
// static object in its own file:
//
//   class Lancar final : public Comando {
//     void declarar(CLI::App& app) override { declararBanco(app, banco_); ... }
//     int executar() override { ... return 0; }
//   };
//   const RegistroDeComando<Lancar> kLancar({"lancar", "grava um lançamento previsto",
//                                           Grupo::Lancamentos, "fluxora lancar razao.db ..."});
//
// Exit status: 0 done, 1 refused (a library, engine or tool refusal: FluxoraError, Recusa),
// 2 wrong usage (the command line cannot be read: UsoIncorreto and CLI11's parse errors).
// Failures are written to standard error, one line each, after the messages the library showed.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comum/entrada.h"
#include "comum/saida.h"
#include "comum/terminal.h"
#include "fluxora/currency.h"
#include "fluxora/datetime.h"

namespace fluxora::comum {

// The sections of the tool's help, in this order.
enum class Grupo { Cadastros, Lancamentos, Consultas, Automacao };

class Comando {
 public:
  virtual ~Comando() = default;
  // Declares the command's arguments and options on `app`, bound to the command's members.
  virtual void declarar(CLI::App& app) = 0;
  // Runs the command once its command line was read; returns the exit status. Failures are
  // raised.
  virtual int executar() = 0;
};

struct DescricaoDeComando {
  const char* nome;
  const char* resumo;  // one line in the tool's help
  Grupo grupo;
  const char* exemplo;  // shown at the end of the command's help ("" for none)
};

void registrarComando(DescricaoDeComando d, std::function<std::unique_ptr<Comando>()> criar);

template <class C>
struct RegistroDeComando {
  explicit RegistroDeComando(DescricaoDeComando d) {
    registrarComando(d, [] { return std::make_unique<C>(); });
  }
};

// Runs the tool on its command line; returns the exit status.
int runCommand(int argc, char** argv);

// Forgets the last message the library showed in its message box during the command (the tool
// writes them before the failure they explain): the tool has told what it said in other words.
void esquecerUltimaMensagem();

// Declarations shared by the commands. Values are read whole when the command line is read
// (entrada.h); a value that fits no form is wrong usage naming the option.

// A positional argument ("LOGIN"), its name shown as it is.
CLI::Option* declararArgumento(CLI::App& app, const std::string& nome, std::string& destino,
                               const std::string& ajuda);
// The BANCO argument: the database file.
CLI::Option* declararBanco(CLI::App& app, std::string& banco);
// A text option ("--historico TEXTO"), read by lerTexto; `valor` is the value's name in the help.
CLI::Option* declararTexto(CLI::App& app, const std::string& nome, std::string& destino,
                           const std::string& valor, const std::string& ajuda);
CLI::Option* declararTexto(CLI::App& app, const std::string& nome,
                           std::optional<std::string>& destino, const std::string& valor,
                           const std::string& ajuda);
// A file option ("--grafico ARQUIVO"): the path as it is, whatever bytes it holds.
CLI::Option* declararCaminho(CLI::App& app, const std::string& nome,
                             std::optional<std::string>& destino, const std::string& valor,
                             const std::string& ajuda);
// A code option ("--conta CONTA"): the text trimmed, as the library compares codes.
CLI::Option* declararCodigo(CLI::App& app, const std::string& nome, std::string& destino,
                            const std::string& valor, const std::string& ajuda);
CLI::Option* declararCodigo(CLI::App& app, const std::string& nome,
                            std::optional<std::string>& destino, const std::string& valor,
                            const std::string& ajuda);
// An amount read the Brazilian way (VALOR).
CLI::Option* declararValor(CLI::App& app, const std::string& nome, std::optional<Currency>& destino,
                           const std::string& ajuda);
// A day (DATA).
CLI::Option* declararData(CLI::App& app, const std::string& nome, std::optional<DateTime>& destino,
                          const std::string& ajuda);
// A whole number (N) within [minimo, maximo].
CLI::Option* declararNumero(CLI::App& app, const std::string& nome, std::optional<int32_t>& destino,
                            const std::string& ajuda, int64_t minimo = INT32_MIN,
                            int64_t maximo = INT32_MAX);
// A switch without a value.
CLI::Option* declararChave(CLI::App& app, const std::string& nome, bool& destino,
                           const std::string& ajuda);
// "--formato tabela|csv|json" (saida.h), "tabela" when not given.
CLI::Option* declararFormato(CLI::App& app, Formato& destino);

// "--cor auto|sempre|nunca" (terminal.h), "auto" when not given.
CLI::Option* declararCor(CLI::App& app, Cores& destino);

// The period of a command: --de and --ate, or one of --mes, --ano, --trimestre, --semana and
// -p/--periodo, in the forms of entrada.h.
struct OpcoesDePeriodo {
  std::optional<DateTime> de, ate;
  std::optional<Periodo> dito;          // --mes, --ano, --trimestre or --semana
  std::optional<std::string> palavras;  // -p/--periodo, read once today is known
  std::vector<std::string> formas;      // the options of a period given, as typed

  // Sets `de` and `ate` from the period asked for, its words relative to `hoje`. Raises
  // UsoIncorreto when two periods are given or one with --de or --ate, and when --ate is before
  // --de.
  void resolver(DateTime hoje);
  // As `resolver`, also requiring both ends.
  void exigir(DateTime hoje);
  // The period for a notice: " de 01/03/2027 a 31/03/2027", " a partir de ...", " até ...", "".
  std::string recorte() const;
};
// Declares --de and --ate (with their help texts) and the periods beside them.
void declararPeriodo(CLI::App& app, OpcoesDePeriodo& destino, const std::string& ajudaDe,
                     const std::string& ajudaAte);

}  // namespace fluxora::comum
