// CSV as RFC 4180 has it: fields separated by a separator (',' or ';'), quoted with '"' when they
// hold the separator, a quote or a line break, a quote inside doubled, records ended by CRLF.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace fluxora::relatorios {

// Appends `campo` to `linha` as one field, quoted when it must be.
void acrescentarCampo(std::string& linha, std::string_view campo, char separador);

// Reads the records of a CSV stream one at a time, with the line each begins on; a UTF-8 byte
// order mark at the start is skipped. Line breaks may be CRLF or LF, also inside quoted fields.
class LeitorCsv {
 public:
  // `separador` 0: the one of ',' and ';' that the first line holds more of outside quotes.
  LeitorCsv(std::istream& in, char separador = 0);

  // Reads the next record into `campos`; false at the end of the input. Raises error 5 naming
  // the line for a quote left open, text after a closing quote, or a record longer than
  // `kMaximo` bytes (a file that is no CSV is refused before it fills the memory).
  bool proximo(std::vector<std::string>& campos);
  int64_t linha() const { return linhaDoRegistro_; }            // where the last record read begins
  int64_t inicioDoRegistro() const { return byteDoRegistro_; }  // its first byte's offset
  int64_t bytesLidos() const { return bytes_; }
  // Goes back (or on) to the record that begins at byte `byte` on line `linha`, as a record read
  // before gave them: the next `proximo` reads it again.
  void irPara(int64_t byte, int64_t linha);
  char separador() const { return separador_; }

  static constexpr size_t kMaximo = 1 << 20;

 private:
  int ler();  // the next byte, or -1 at the end
  int espiar();
  void decidirSeparador();

  std::istream& in_;
  char separador_;
  std::string inicio_;  // the first line, read ahead to choose the separator
  size_t posInicio_ = 0;
  int64_t linha_ = 1, linhaDoRegistro_ = 0, byteDoRegistro_ = 0, bytes_ = 0;
};

}  // namespace fluxora::relatorios
