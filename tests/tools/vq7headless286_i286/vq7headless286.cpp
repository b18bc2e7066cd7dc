// The headless runner built on the 80286 machine (vq7headless --program i286).
#include "../vq7headless/vq7headless.cpp"
