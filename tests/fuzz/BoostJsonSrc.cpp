// Boost.JSON built from source into the event target, instrumented like the code under test.
#include <boost/json/src.hpp>
