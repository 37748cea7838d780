#pragma once
// The version gate of the start: the database's schema version (PARAMETROS
// "Versao") against the program's (ConfigApp Versao). Runs once, first in the
// main window's first show.
#include <QString>

#include <functional>

class TdmPrincipal;

// Returns only when the program may go on; otherwise it has shown its
// message and throws EncerraPrograma:
//  - a terminal (IpServidor is not this machine) refuses any difference:
//    "VERSÃO DESATUALIZADA NO SERVIDOR: ...";
//  - the server machine accepts an equal version and upgrades an older one
//    in place (executaAtualizacao runs the upgrade, normally in its progress
//    window, and says whether it succeeded; empty: the run without a window).
//    A newer database is never touched, and an upgrade is refused while
//    other connections to the database exist. A database that does not end
//    at the program's version gets "Versão do Sistema (...) incompatível com
//    a versão do banco de dados (...)...";
//  - any other error is logged and ends the program without a dialog.
void VerificaVersaoBase(TdmPrincipal &dm, const std::function<bool()> &executaAtualizacao = {});

// The stored schema version ("" when the row is missing).
QString VersaoBaseArmazenada(TdmPrincipal &dm);
