/*
 * Writes CSV fields and reads CSV records one at a time from a stream. Construction reads the
 * first line into a buffer to settle the separator, and the character readers drain that buffer
 * before going on to the stream. They also keep the byte and line counts from which a record's
 * starting position is taken, so a caller can return to a position with irPara.
 */
#include "relatorios/csv.h"

#include "comum/falhas.h"

namespace fluxora::relatorios {

using namespace comum;

void acrescentarCampo(std::string& linha, std::string_view campo, char separador) {
  if (campo.find_first_of(std::string{separador, '"', '\r', '\n'}) == std::string_view::npos) {
    linha.append(campo);
    return;
  }
  linha += '"';
  for (char c : campo) {
    // Quotes inside a quoted field are doubled: a"b becomes "a""b".
    if (c == '"') linha += '"';
    linha += c;
  }
  linha += '"';
}

LeitorCsv::LeitorCsv(std::istream& in, char separador) : in_(in), separador_(separador) {
  decidirSeparador();
}

// Reads the first line ahead (it is read again as the first record) and skips the byte order mark.
void LeitorCsv::decidirSeparador() {
  std::streambuf* b = in_.rdbuf();
  for (int c; inicio_.size() < kMaximo && (c = b->sbumpc()) != EOF;) {
    inicio_ += static_cast<char>(c);
    if (c == '\n') break;
  }
  if (inicio_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    posInicio_ = 3;
    bytes_ = 3;
  }
  if (separador_) return;
  size_t virgulas = 0, pontosEVirgulas = 0;
  bool aspas = false;
  for (size_t i = posInicio_; i < inicio_.size(); ++i) {
    const char c = inicio_[i];
    // Separators inside quotes don't count: a;"b,c,d" has one semicolon and no comma, so ';' wins.
    // A tie gives the comma.
    if (c == '"') aspas = !aspas;
    if (aspas) continue;
    virgulas += c == ',';
    pontosEVirgulas += c == ';';
  }
  separador_ = pontosEVirgulas > virgulas ? ';' : ',';
}

int LeitorCsv::ler() {
  int c;
  if (posInicio_ < inicio_.size()) {
    // The unsigned cast keeps byte 0xFF at 255, distinct from the -1 that means end of input.
    c = static_cast<unsigned char>(inicio_[posInicio_++]);
  } else {
    c = in_.rdbuf()->sbumpc();
    if (c == EOF) return -1;
  }
  ++bytes_;
  if (c == '\n') ++linha_;
  return c;
}

int LeitorCsv::espiar() {
  if (posInicio_ < inicio_.size()) return static_cast<unsigned char>(inicio_[posInicio_]);
  const int c = in_.rdbuf()->sgetc();
  return c == EOF ? -1 : c;
}

void LeitorCsv::irPara(int64_t byte, int64_t linha) {
  // The buffered first line must go, or ler would return its remainder before the bytes at the new
  // position.
  inicio_.clear();
  posInicio_ = 0;
  // seekg does nothing on a stream in a failed state, so the state is cleared first.
  in_.clear();
  if (!in_.seekg(byte)) throw Recusa("não foi possível voltar à linha " + std::to_string(linha));
  bytes_ = byte;
  linha_ = linha;
}

bool LeitorCsv::proximo(std::vector<std::string>& campos) {
  campos.clear();
  // Taken before reading, since a quoted field may span lines and errors name the line where the
  // record starts.
  linhaDoRegistro_ = linha_;
  byteDoRegistro_ = bytes_;
  int c = ler();
  if (c < 0) return false;
  auto recusar = [&](const char* motivo) -> bool {
    throw Recusa("linha " + std::to_string(linhaDoRegistro_) + ": " + motivo);
  };
  size_t tamanho = 0;
  std::string campo;
  for (;;) {
    bool citado = false;
    campo.clear();
    if (c == '"') {
      citado = true;
      for (;;) {
        c = ler();
        if (c < 0) return recusar("aspas abertas e não fechadas");
        if (c == '"') {
          if (espiar() != '"') break;
          c = ler();
        }
        campo += static_cast<char>(c);
        if (++tamanho > kMaximo) return recusar("registro longo demais");
      }
      c = ler();
    }
    for (; c >= 0 && c != separador_ && c != '\n'; c = ler()) {
      // A carriage return is dropped before a newline or the end of input; elsewhere it is data.
      if (c == '\r' && (espiar() == '\n' || espiar() < 0)) continue;
      if (citado) return recusar("texto depois das aspas que fecham um campo");
      campo += static_cast<char>(c);
      if (++tamanho > kMaximo) return recusar("registro longo demais");
    }
    // A blank line yields one empty field, and "a," at the end of input yields two.
    campos.push_back(campo);
    if (c != separador_) return true;  // end of line or of input
    c = ler();
  }
}

}  // namespace fluxora::relatorios
