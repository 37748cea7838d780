#pragma once
// Shared between the files of the database layer only.
#include "Erro.h"
#include <QByteArray>
#include <firebird/Interface.h>

namespace vek::db::interno {

Firebird::IMaster *master();

// Links the quick look-up of the ICU library into every program that
// attaches (BuscaIcu.cpp); does nothing.
void buscaIcuDireta();

// One status object per call: the client's status is not thread-safe and each
// attachment may live on its own thread.
struct Status {
    Firebird::ThrowStatusWrapper st;
    Status();
    ~Status();
    Firebird::ThrowStatusWrapper *operator&() { return &st; }
};

// The engine's text of a status (every line), however long.
QByteArray textoDoStatus(Firebird::IStatus *s);

// Turns the client's exception into our error with its codes.
[[noreturn]] void lanca(const Firebird::FbException &e);

} // namespace vek::db::interno

#define VEK_FB_TRY try
#define VEK_FB_CATCH catch (const Firebird::FbException &e) { ::vek::db::interno::lanca(e); }
