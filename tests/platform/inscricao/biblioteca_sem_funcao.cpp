// A library that loads but lacks the check function.
extern "C" __attribute__((visibility("default"))) int OutraFuncao() { return 1; }
