#pragma once
// The state-registration check library: a shared library of its own
// (libDllInscE32.so), loaded by the program at start from the program folder
// or the executable's folder (see InscricaoEstadual.h). Plain C interface, no
// Qt, so that it can be replaced by another build of the same export.
//
// ConsisteInscricaoEstadual(inscricao, uf): both NUL-terminated 8-bit texts
// (Windows-1252). The registration is checked exactly as given: nothing is
// trimmed or stripped. Result 0 means valid for that state; any other value
// means invalid (the program tells no further values apart):
//   1  not exactly nine characters, or a character that is not a digit 0-9
//   2  the check digit does not match
//   3  no rule for that state (the code is compared exactly: upper case, two
//      letters, no blanks)
//   4  a null argument
//
// Rule of the home state "QK": nine digits, the ninth a modulus-11 check digit
// over the first eight with weights 9, 8, 7, 6, 5, 4, 3, 2 from the left; the
// digit is 11 minus the remainder of the weighted sum by 11, and 0 when the
// remainder is 0 or 1. Example: 12345678 -> sum 156, remainder 2, digit 9:
// "123456789" is valid.
//
// The program only ever asks about "QK"; every other state has no rule here.

#define VEK_INSCRICAO_EXPORTA extern "C" __attribute__((visibility("default")))

enum ResultadoInscricao {
    InscricaoValida = 0,
    InscricaoMalFormada = 1,
    InscricaoDigitoInvalido = 2,
    InscricaoUfSemRegra = 3,
    InscricaoArgumentoNulo = 4,
};

VEK_INSCRICAO_EXPORTA int ConsisteInscricaoEstadual(const char *inscricao, const char *uf);
