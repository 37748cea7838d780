/*
 * Holds the main window's menu as constant tables: top menus, submenus and items, tied together by
 * object names and not by pointers. An item names its top menu and, if it has one, its submenu,
 * and those names must be spelled as in the other two tables, because the compiler cannot catch a
 * mismatch. The lists are built on first use and then live until the program ends, which is what
 * lets itemMenuPrincipal hand out a pointer into one.
 */
#include "VEKMenuPrincipal.h"
#include <QStringList>

namespace {
using R = RegraMenu;
}

const QList<MenuPrincipal> &menusPrincipais()
{
    // In a Qt menu the letter after "&" is the mnemonic, so "&Cadastros" answers to Alt+C. A
    // caption without it, like the last one, has no such key.
    static const QList<MenuPrincipal> menus = {
        {QStringLiteral("mnuCadastros"), QStringLiteral("&Cadastros")},
        {QStringLiteral("mnuNotaFiscal"), QStringLiteral("&Nota Fiscal")},
        {QStringLiteral("mnuSequencias"), QStringLiteral("&Sequências Numéricas")},
        {QStringLiteral("mnuEntregas"), QStringLiteral("&Entregas")},
        {QStringLiteral("mnuUtilitarios"), QStringLiteral("&Utilitários")},
        {QStringLiteral("mnuAjuda"), QStringLiteral("&Ajuda")},
        {QStringLiteral("mnuInstrucoesUso"), QStringLiteral("Instruções de Uso")},
    };
    return menus;
}

const QList<SubmenuPrincipal> &submenusPrincipais()
{
    // The marker sits on the submenu, so the items under it keep marcador false: mnuUsuarios
    // carries it here, while actManterUsuarios and actAlterarSenha do not in the item table.
    static const QList<SubmenuPrincipal> submenus = {
        {QStringLiteral("mnuCadastros"), QStringLiteral("mnuUsuarios"), QStringLiteral("Usuários"), true},
        {QStringLiteral("mnuCadastros"), QStringLiteral("mnuEmitentes"), QStringLiteral("Emitentes"), true},
    };
    return submenus;
}

const QList<ItemMenuPrincipal> &itensMenuPrincipal()
{
    const QString cad = QStringLiteral("mnuCadastros");
    const QString nf = QStringLiteral("mnuNotaFiscal");
    const QString seq = QStringLiteral("mnuSequencias");
    const QString util = QStringLiteral("mnuUtilitarios");
    // Rows are filled by position, so a new or moved field in ItemMenuPrincipal shifts the values
    // in these rows. In actSair, after "Ctrl+F4" come false for the marker, {} for the rules, {}
    // for the internet warning, 0 for the pause and true for the separator. Rows that stop early
    // take the defaults. Rule order matters: actReceberSequencia lists Internet first, so its
    // warning comes before the updater is started, and then pauses 1000 ms. actNovidades has an
    // empty menu name, which makes it a top-level item.
    static const QList<ItemMenuPrincipal> itens = {
        {cad, {}, QStringLiteral("actRemetDestTransp"), QStringLiteral("Remetente / Destinatário / Transportador"),
         QStringLiteral("Ctrl+F1"), true, {R::Emitente}},
        {cad, {}, QStringLiteral("actProdutos"), QStringLiteral("Manter Produtos"), QStringLiteral("Ctrl+F2"), true, {}},
        {cad, QStringLiteral("mnuUsuarios"), QStringLiteral("actManterUsuarios"), QStringLiteral("Manter Usuários"),
         QStringLiteral("Ctrl+F3"), false, {R::Privilegio}},
        {cad, QStringLiteral("mnuUsuarios"), QStringLiteral("actAlterarSenha"), QStringLiteral("A&lterar Senha"),
         QStringLiteral("Ctrl+F5"), false, {R::Privilegio}},
        {cad, QStringLiteral("mnuEmitentes"), QStringLiteral("actManterEmitentes"), QStringLiteral("Manter Emitentes"),
         QStringLiteral("Ctrl+F6"), false, {R::Privilegio}},
        {cad, QStringLiteral("mnuEmitentes"), QStringLiteral("actTrocarEmitente"), QStringLiteral("&Trocar Emitente"),
         QStringLiteral("Ctrl+F7"), false, {R::Privilegio}},
        {cad, {}, QStringLiteral("actSair"), QStringLiteral("&Sair"), QStringLiteral("Ctrl+F4"), false, {}, {}, 0, true},
        {nf, {}, QStringLiteral("actEmitirNota"), QStringLiteral("Emitir Nota Fiscal"), QStringLiteral("Ctrl+Alt+N"), true,
         {R::Integridade, R::Emitente}},
        {nf, {}, QStringLiteral("actCancelarNota"), QStringLiteral("Cancelar Nota Fiscal"),
         QStringLiteral("Ctrl+Alt+C"), true, {R::Integridade, R::Emitente}},
        {nf, {}, QStringLiteral("actConsultarNota"), QStringLiteral("Consultar Nota Fiscal"),
         QStringLiteral("Ctrl+Alt+S"), true, {R::Emitente}},
        {nf, {}, QStringLiteral("actExportarNota"), QStringLiteral("Exportar Nota Fiscal"), QStringLiteral("Ctrl+Alt+E"),
         true, {R::Integridade, R::Emitente}},
        {seq, {}, QStringLiteral("actReceberSequencia"), QStringLiteral("Receber S&equência Numérica"),
         QStringLiteral("Ctrl+Alt+R"), true, {R::Internet, R::Atualizador, R::Emitente, R::Privilegio},
         QStringLiteral("Para receber a seqüência numérica é necessário conectar-se a Internet."), 1000},
        {seq, {}, QStringLiteral("actCancelarSequencia"), QStringLiteral("Cancelar Sequência Numérica"),
         QStringLiteral("Ctrl+Alt+D"), false, {R::Internet, R::Atualizador, R::Emitente, R::Privilegio},
         QStringLiteral("Para cancelar a sequência numérica é necessário conectar-se a Internet."), 1000},
        {QStringLiteral("mnuEntregas"), {}, QStringLiteral("actTransmitirNotas"), QStringLiteral("Transmitir Notas Fiscais"),
         QStringLiteral("Ctrl+Alt+T"), false, {R::Internet, R::Atualizador},
         QStringLiteral("Para transmitir as notas fiscais é necessário conectar-se a Internet."), 0},
        {util, {}, QStringLiteral("actEfetuarBackup"), QStringLiteral("Efetuar Backup"), QStringLiteral("Ctrl+Alt+B"),
         false, {R::Privilegio}},
        {util, {}, QStringLiteral("actRestaurarBackup"), QStringLiteral("Restaurar Backup"),
         QStringLiteral("Ctrl+Alt+U"), true, {R::Privilegio}},
        {util, {}, QStringLiteral("actConfiguracoes"), QStringLiteral("Configurações Gerais"),
         QStringLiteral("Ctrl+Alt+Q"), false, {R::Privilegio}},
        {QStringLiteral("mnuAjuda"), {}, QStringLiteral("actManualAjuda"), QStringLiteral("&Manual de Ajuda"), {}, false,
         {}},
        {QStringLiteral("mnuAjuda"), {}, QStringLiteral("actSobre"), QStringLiteral("&Sobre"), {}, false, {}, {}, 0, true},
        {QStringLiteral("mnuInstrucoesUso"), {}, QStringLiteral("actInstrucoesUso"),
         QStringLiteral("Principais Instruções de Uso"), QStringLiteral("Shift+F1"), false, {}},
        {{}, {}, QStringLiteral("actNovidades"), QStringLiteral("Novidades"), QStringLiteral("Shift+F2"), false,
         {R::Atualizador}, {}, 1500},
    };
    return itens;
}

// Scans the table from the top and compares the whole name, case included, so "actsair" does not
// find actSair. Action names must stay unique, since the first match wins. The caller must test
// for nullptr before using the result.
const ItemMenuPrincipal *itemMenuPrincipal(const QString &acao)
{
    // The loop variable is a reference on purpose: the address returned has to be that of the
    // element in the static list, as a copy would be gone after the return.
    for (const ItemMenuPrincipal &item : itensMenuPrincipal())
        if (item.acao == acao)
            return &item;
    return nullptr;
}

// The two argument lists differ only in the first value, which selects news or help. Each value is
// its own list entry, so the order counts and no joined command line has to be split.
QStringList argumentosAtualizadorNoticias() { return {QStringLiteral("0"), QStringLiteral("21")}; }
QStringList argumentosAtualizadorAjuda() { return {QStringLiteral("1"), QStringLiteral("21")}; }
