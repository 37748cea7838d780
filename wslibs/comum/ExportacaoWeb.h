#pragma once
// How the web-service libraries (Sembrio, Varnisto, VEKOffline) and the
// outside good-payer-index library (trelvik) hand their answers over. The
// libraries and the updater change together; this header is the contract.
//
//   int Export(char **resultado, <arguments>);
//
// - Exported with C linkage under the operation's name, no other symbol.
// - Text arguments are UTF-8, NUL-terminated; a null pointer counts as an
//   empty text. 64-bit integers are passed as int64_t.
// - The first argument is the result slot. The export always stores a new
//   text there (UTF-8, NUL-terminated, possibly empty) and returns:
//     kWebOk (0)     the text is the service's answer, unchanged;
//     kWebFalha (1)  the text is the error message (transport failure,
//                    time-out, SOAP fault: the fault's message);
//     kWebSemSlot (2) `resultado` was null: nothing was allocated.
// - Ownership: the library allocates the text; the caller releases it with
//   the same library's `LiberaTexto` (never with free() or another
//   library's function), exactly once. LiberaTexto(nullptr) does nothing.
// - No exception crosses the boundary: every error becomes kWebFalha.
// - Each call builds its own SOAP client and keeps nothing afterwards. When
//   the calling process has no Qt application object, the call makes one
//   for its duration (the network layer needs an event loop).
#include <cstdint>

extern "C" {

enum CodigoWeb { kWebOk = 0, kWebFalha = 1, kWebSemSlot = 2 };

typedef void (*LiberaTextoFn)(char *texto);
// RetornaSembrio, RetornaMensagensAtualizacao
typedef int (*ExportTexto2Fn)(char **resultado, const char *a, const char *b);
// RetornaTrelvik
typedef int (*ExportTexto1Fn)(char **resultado, const char *a);

} // extern "C"

#define VEK_EXPORTA extern "C" __attribute__((visibility("default")))
