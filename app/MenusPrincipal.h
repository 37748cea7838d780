#pragma once
// Wires the main window's menu to the windows of the registers, invoices and
// exchange areas, and its first-show questions to their stores
// (LigacoesPrograma). Called once after the area modules exist; throws
// LigacoesIncompletas when a connection is missing.
class TfrmPrincipalVEK;

void LigaMenusPrincipal(TfrmPrincipalVEK &janela);
