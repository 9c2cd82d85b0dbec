// The text encodings a file to import may be written in: UTF-8, or Windows-1252 (what
// spreadsheets save as CSV on Windows), which is converted to UTF-8. Whatever the file holds, what
// comes out is UTF-8 without NUL characters, the only text the ledger keeps.
#pragma once

#include <optional>
#include <string>

namespace fluxora::relatorios {

enum class Codificacao { utf8, cp1252 };

// The encoding named "utf-8" or "cp1252" (as --codificacao takes them).
Codificacao codificacaoDeNome(const std::string& nome);

class Decodificador {
 public:
  explicit Decodificador(Codificacao c);
  ~Decodificador();
  Decodificador(const Decodificador&) = delete;
  Decodificador& operator=(const Decodificador&) = delete;

  // What keeps a text from being read: the byte and what it is, and the way out.
  struct Falha {
    size_t posicao;  // the byte's offset in the text
    std::string problema, saida;
  };
  // Turns `texto` into UTF-8 in place. A byte that is no character of the encoding (a NUL, an
  // ill-formed UTF-8 sequence, one of the five bytes Windows-1252 leaves undefined) leaves
  // `texto` as it was and is the failure.
  std::optional<Falha> decodificar(std::string& texto);

 private:
  Codificacao codificacao_;
  void* iconv_ = nullptr;  // iconv_t from Windows-1252 to UTF-8
};

}  // namespace fluxora::relatorios
