// A file of local holidays (a city's, a state's), for the bank calendar's working days.
#pragma once

#include <string>

#include "interno/relatorios.h"

namespace fluxora::cli {

// Adds the holidays of `arquivo` to `c`: one a line, a day ("25/01/2027", "2027-01-25") or a day
// of every year ("25/01"), then after a blank the holiday's name, if wanted; blank lines and
// lines beginning with "#" are ignored. Refuses (Recusa) a file that cannot be read and a line
// that is none of these, naming it; nothing is added then.
void lerFeriados(const std::string& arquivo, calendario::CalendarioBancario& c);

}  // namespace fluxora::cli
