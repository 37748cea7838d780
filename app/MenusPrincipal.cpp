/*
 * Builds the menu's connections with the main window as their parent, then installs them on that
 * same window.
 */
#include "MenusPrincipal.h"
#include "LigacoesPrograma.h"

void LigaMenusPrincipal(TfrmPrincipalVEK &janela) { instalaLigacoes(janela, ligacoesMenus(&janela)); }
