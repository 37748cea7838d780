#pragma once
// Fills in the main-window rules' questions (ConsultasPrincipal) and the base
// clean-up's PDF writer and deletion (ArquivamentoNotas) from the process's
// register and invoice modules, looked up at each call. The exchange XML
// writer of the clean-up is the exchange area's to fill in.
class QString;
class TdmRelatorios;
struct NotaLimpeza;

void LigaRegrasPrincipal();
// PDF copy of any emitter's invoice through the report module (null: the
// process's dmRelatorios()): the invoice's emitter is made current for the
// load and the run, then the previous one comes back. "" on failure.
QString GeraPDFArquivamento(const NotaLimpeza &nota, const QString &pasta, TdmRelatorios *relatorios = nullptr);
