#pragma once
// The main-window rules' questions (ConsultasPrincipal) and the base
// clean-up's PDF writer and deletion (ArquivamentoNotas) over the process's
// register and invoice modules, looked up at each call. The exchange XML
// writer of the clean-up is the exchange area's: the program body adds it
// (app/LigacoesPrograma).
#include "core/VEKLimpezaBaseRN.h"
#include "core/VEKPrincipalRN.h"

class QString;
class TdmRelatorios;

ConsultasPrincipal ConsultasRegrasPrincipal();
ArquivamentoNotas ArquivamentoRegrasPrincipal(); // geraXML left empty
// Installs both, keeping the XML writer already installed (tests of the
// invoice area, which has no exchange writer of its own).
void LigaRegrasPrincipal();
// PDF copy of any emitter's invoice, read by its key, through the report
// module (null: the process's dmRelatorios()), named by its nomeArquivo.
// "" on failure.
QString GeraPDFArquivamento(const NotaLimpeza &nota, const QString &pasta, TdmRelatorios *relatorios = nullptr);
