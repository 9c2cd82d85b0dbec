// The rooms of the house (docs/architecture.md): each face and each room the faces share
// includes only the library's public headers, the library's internal interface (src/interno/),
// its own headers and those of the rooms below it. No face includes another face, and none
// reaches into the library's private headers but through src/interno/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fluxora::testing {
namespace {

namespace fs = std::filesystem;

// What each room may include with "...", by the first folder of the included path.
const std::map<std::string, std::set<std::string>> kPermitido = {
    {"comum", {"fluxora", "interno", "comum"}},
    {"automacao", {"fluxora", "interno", "comum", "automacao"}},
    {"relatorios", {"fluxora", "interno", "comum", "relatorios"}},
    {"web", {"fluxora", "interno", "comum", "automacao", "web"}},
    {"cli", {"fluxora", "interno", "comum", "automacao", "relatorios", "cli"}},
    // The Python package is a host of the public interface alone (and of its own files).
    {"python", {"fluxora", "conciliacao_module.h", "inteiros.h"}},
};

// The quoted includes of `arquivo` (#include "...").
std::vector<std::string> inclusoes(const fs::path& arquivo) {
  std::vector<std::string> v;
  std::ifstream in(arquivo);
  for (std::string linha; std::getline(in, linha);) {
    const size_t h = linha.find_first_not_of(" \t");
    if (h == std::string::npos || linha.compare(h, 8, "#include") != 0) continue;
    const size_t a = linha.find('"', h), b = linha.find('"', a + 1);
    if (a != std::string::npos && b != std::string::npos)
      v.push_back(linha.substr(a + 1, b - a - 1));
  }
  return v;
}

TEST(Salas, CadaSalaIncluiSoAsPublicasAInternaEAsDeBaixo) {
  const fs::path raiz = FLUXORA_SOURCE_DIR;
  int arquivos = 0;
  for (const auto& [sala, permitido] : kPermitido) {
    for (const auto& e : fs::directory_iterator(raiz / sala)) {
      const std::string ext = e.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      ++arquivos;
      for (const std::string& inc : inclusoes(e.path())) {
        const std::string primeira = inc.substr(0, inc.find('/'));
        EXPECT_TRUE(permitido.count(primeira))
            << e.path().lexically_relative(raiz).string() << " inclui \"" << inc << "\"";
      }
    }
  }
  EXPECT_GT(arquivos, 50);
}

// The library's internal interface offers its faces the library's headers, nothing of a face.
TEST(Salas, AInterfaceInternaSoIncluiOQueEDaBiblioteca) {
  const fs::path interno = fs::path(FLUXORA_SOURCE_DIR) / "src" / "interno";
  for (const auto& e : fs::directory_iterator(interno))
    for (const std::string& inc : inclusoes(e.path()))
      EXPECT_TRUE(fs::exists(fs::path(FLUXORA_SOURCE_DIR) / "src" / inc) ||
                  inc.rfind("fluxora/", 0) == 0)
          << e.path().filename().string() << " inclui \"" << inc << "\"";
}

}  // namespace
}  // namespace fluxora::testing
