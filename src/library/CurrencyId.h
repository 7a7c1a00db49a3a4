#pragma once
// A whole-number id held in a currency-typed (numeric(19,4)) column: correspondence,
// department and employee ids. The ids carry no fraction, so they travel as whole numbers.
#include <cstdint>

using TCurrencyId = std::int64_t;
