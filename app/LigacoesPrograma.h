#pragma once
// Every connection the program body gives the areas, in one place. The
// areas offer hooks (what the main window opens and asks, what the clean-up
// writes, what a violated emitter opens...) that only the program body can
// fill, because it alone knows every area. Here each hook is filled, and
// nothing is installed while one is empty: the program refuses to start
// (LigacoesIncompletas) instead of running with a feature that silently does
// nothing. A hook added to an area's structure breaks the build of
// LigacoesPrograma.cpp until it is filled and checked there.
#include "core/AtualizacaoBase.h"
#include "core/VEKBackupRestoreRN.h"
#include "core/VEKLimpezaBaseRN.h"
#include "core/VEKPrincipalRN.h"
#include "core/ui/VEKPrincipal.h"
#include "registers/ui/VEKCadastroEmitente.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <stdexcept>

class QWidget;

// What the areas' stores and rules need of one another (no window of the
// program's needed to fill them).
struct LigacoesAreas {
    ConsultasPrincipal consultasPrincipal;
    ArquivamentoNotas arquivamentoNotas;
    ImpedimentosRestauracao impedimentosRestauracao;
    vek::atualizacao::Recalculos recalculos;
    LigacoesCadastroEmitente cadastroEmitente;
};

// What the main window opens from its menu and asks at its first show.
struct LigacoesMenus {
    QMap<QString, TfrmPrincipalVEK::Abertura> aberturas; // by action name
    std::function<void(int modo)> abreEmissao;
    LigacoesJanelaPrincipal janela;
};

// The actions of the main window's menu whose windows belong to other areas.
QStringList acoesDeOutrasAreas();

// The program's connections, over the process's modules (looked up at each
// call). The recalculations are the ones the invoice area installed
// (ligaRecalculosAtualizacao) while its stores live.
LigacoesAreas ligacoesAreas();
// Windows opened from the menu get `pai` as parent.
LigacoesMenus ligacoesMenus(QWidget *pai);

// "struct.member" of every empty connection; empty when all are there.
QStringList ligacoesVazias(const LigacoesAreas &ligacoes);
QStringList ligacoesVazias(const LigacoesMenus &ligacoes);

struct LigacoesIncompletas : std::logic_error {
    explicit LigacoesIncompletas(const QStringList &vazias);
    QStringList vazias;
};

// Install the connections; throw LigacoesIncompletas (installing nothing)
// when one is empty.
void instalaLigacoes(const LigacoesAreas &ligacoes);
void instalaLigacoes(TfrmPrincipalVEK &janela, const LigacoesMenus &ligacoes);
// Before the areas' stores go.
void removeLigacoesAreas();
