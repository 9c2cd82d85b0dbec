// The files the web face serves and renders, embedded into the binary at build time: the page
// templates (modelos/), the script and style sheet (estatico/) and Debian's Chart.js.
#pragma once

#include <map>
#include <string_view>

namespace fluxora::web {

// Every embedded file by its name ("pagina.mustache", "fluxora.js", "chart.min.js").
const std::map<std::string_view, std::string_view>& recursos();

}  // namespace fluxora::web
