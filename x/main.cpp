// Program entry until the GTK front end lands.
#include <cstdio>

int main(int argc, char **argv)
{
    std::printf("%s\n", VQ7_PROGNAME);
    return 0;
}
