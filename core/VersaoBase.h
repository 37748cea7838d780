#pragma once
// The version gate of the start: the database's schema version (PARAMETROS
// "Versao") against the program's (ConfigApp Versao). Runs once, first in the
// main window's first show.
#include <QString>

class TdmPrincipal;

// Returns only when the program may go on; otherwise it has shown its
// message and throws EncerraPrograma:
//  - a terminal (IpServidor is not this machine) refuses any difference:
//    "VERSÃO DESATUALIZADA NO SERVIDOR: ...";
//  - the server machine accepts an equal version; a different one would be
//    upgraded in place, and until the upgrade steps exist it gets
//    "Versão do Sistema (...) incompatível com a versão do banco de dados
//    (...)..." whether the database is older or newer;
//  - any other error is logged and ends the program without a dialog.
void VerificaVersaoBase(TdmPrincipal &dm);

// The stored schema version ("" when the row is missing).
QString VersaoBaseArmazenada(TdmPrincipal &dm);
