// NtoDB at the edges of what a number in text can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fluxora/errors.h"
#include "frame/convert.h"

namespace fluxora {
namespace {

TEST(NtoDB, ANumberTooLargeForADoubleIsAnOverflowNotAnInfinity) {
  for (const std::string& text :
       {std::string(400, '9'), "-" + std::string(310, '1') + ",5", "1." + std::string(400, '0')}) {
    try {
      NtoDB(text);
      ADD_FAILURE() << "gave a value for " << text.size() << " characters";
    } catch (const FluxoraError& e) {
      EXPECT_EQ(e.numero(), 6);
      EXPECT_EQ(e.descricao(), "Estouro de capacidade.");
      EXPECT_EQ(e.origem(), "NtoDB");
    }
  }
  // The largest magnitudes a double holds still come through, finite.
  const engine::Value big = NtoDB(std::string(300, '9'));
  ASSERT_TRUE(std::holds_alternative<double>(big));
  EXPECT_TRUE(std::isfinite(std::get<double>(big)));
  // A fraction too small for a double is zero, and zero gives the default.
  EXPECT_TRUE(engine::isNull(NtoDB("0," + std::string(400, '0') + "1")));
}

}  // namespace
}  // namespace fluxora
