/*
 * Builds the single line shown for a library or engine failure from the description, number and
 * source of a FluxoraError. The description is flattened to one line and looked up by its opening
 * words in a fixed table; a match puts the Portuguese cause first and keeps the engine's text in
 * parentheses, while a miss leaves the description in front.
 */
#include "comum/falhas.h"

#include "interno/texto.h"

namespace fluxora::comum {

namespace {

// The engine's own texts the tool explains, by the start of the text (the number alone is not
// enough: the library gives some of the same numbers to Portuguese descriptions of its own).
struct Explicacao {
  // Matched as a prefix, because the engine may add a table or column name after these words.
  const char* inicioDoTexto;
  const char* causaEComoSair;
};

// The first match wins, so a longer, more specific prefix must come before a shorter one that it
// starts with.
const Explicacao kExplicacoes[] = {
    {"unable to open database file",
     "não foi possível abrir o arquivo do banco: confira o caminho e as permissões (um banco "
     "novo se cria com fluxora init)"},
    {"file is not a database",
     "senha do banco incorreta ou arquivo não é um banco Fluxora: confira FLUXORA_DB_PASSWORD"},
    {"file is encrypted or is not a database",
     "senha do banco incorreta ou arquivo não é um banco Fluxora: confira FLUXORA_DB_PASSWORD"},
    {"no such table",
     "o arquivo não tem as tabelas do Fluxora: confira o caminho do banco (um banco novo se cria "
     "com fluxora init)"},
    {"no such column",
     "o arquivo não tem uma coluna que o Fluxora usa: confira se é um banco Fluxora criado por "
     "fluxora init"},
    {"database is locked",
     "o banco está ocupado por outra estação e não liberou a tempo: tente de novo em instantes"},
    {"attempt to write a readonly database",
     "o arquivo do banco está somente para leitura: confira as permissões do arquivo e da pasta"},
    {"database or disk is full", "o disco está cheio: libere espaço e tente de novo"},
    {"disk I/O error",
     "falha de leitura ou gravação no disco: confira o espaço livre e o acesso ao arquivo"},
    {"database disk image is malformed",
     "o arquivo do banco está danificado: restaure a cópia de segurança mais recente"},
    {"UNIQUE constraint failed",
     "o banco não admite valor repetido aqui: já existe um cadastro com esse código"},
    {"CHECK constraint failed",
     "o banco recusou um valor fora do permitido: um texto longo demais ou um saldo fora do "
     "limite"},
    {"NOT NULL constraint failed", "falta um valor que o banco exige"},
};

const char* explicacao(const std::string& texto) {
  for (const Explicacao& e : kExplicacoes)
    if (texto.rfind(e.inicioDoTexto, 0) == 0) return e.causaEComoSair;
  return nullptr;
}

// Each line feed or carriage return becomes one blank, so a "\r\n" pair leaves two.
std::string umaLinha(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

std::string linhaDeFalha(const FluxoraError& e, const std::string& senhaDoBanco) {
  const std::string descricao = umaLinha(e.descricao());
  // Sources are written "em ..." (a few of the library's own begin "Em " or with a blank).
  std::string origem = text::trim(e.origem());
  // Lowers the capital so the source reads on after the comma: number 5 and source "Em X" give
  // "erro 5, em X".
  if (origem.rfind("Em ", 0) == 0) origem[0] = 'e';
  std::string detalhe = "erro " + std::to_string(e.numero());
  if (!origem.empty()) detalhe += ", " + origem;
  if (const char* causa = explicacao(descricao)) {
    std::string c = causa;
    // This name must match the one written in kExplicacoes, where it serves as the placeholder for
    // senhaDoBanco. Only its first occurrence in a text is replaced.
    const std::string kSenha = "FLUXORA_DB_PASSWORD";
    if (const size_t p = c.find(kSenha); p != std::string::npos)
      c.replace(p, kSenha.size(), senhaDoBanco);
    return c + " (motor do banco: " + descricao + "; " + detalhe + ")";
  }
  return descricao + " (" + detalhe + ")";
}

}  // namespace fluxora::comum
