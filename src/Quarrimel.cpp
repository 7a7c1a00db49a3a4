// Program entry: the server starts once the web platform is in place.
#include <cstdio>

int main()
{
    std::puts("Quarrimel: build only, the server is not yet part of this build.");
    return 0;
}
