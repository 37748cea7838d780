#pragma once
// The main window's menu as data: each item's action name, caption, shortcut,
// whether it carries the marker that the first show and the backup switch on
// and off together, and the rules its handler checks before it acts, in
// order. The window builds its menu from this table and runs the rules.
#include <QList>
#include <QString>

enum class RegraMenu {
    Privilegio,  // the logged-in user may administer
    Emitente,    // a current emitter is chosen
    Internet,    // the machine is connected (the item's own warning)
    Atualizador, // start the updater, then pause the item's time
    Integridade, // repair incomplete invoices first
};

struct ItemMenuPrincipal {
    QString menu;     // objectName of the top menu ("" for a top-level item)
    QString submenu;  // objectName of the submenu, or ""
    QString acao;     // objectName of the action
    QString legenda;
    QString atalho;   // portable text form ("Ctrl+F1"), "" for none
    bool marcador = false;
    QList<RegraMenu> regras;
    QString avisoInternet;      // the warning of the internet rule
    int pausaAtualizador = 0;   // ms after starting the updater
    bool separadorAntes = false;
};

struct MenuPrincipal {
    QString nome;    // objectName
    QString legenda;
};
struct SubmenuPrincipal {
    QString menu;
    QString nome;
    QString legenda;
    bool marcador = false; // the submenu item carries the marker for both its items
};

const QList<MenuPrincipal> &menusPrincipais();
const QList<SubmenuPrincipal> &submenusPrincipais();
const QList<ItemMenuPrincipal> &itensMenuPrincipal();
// The item of that action, or nullptr.
const ItemMenuPrincipal *itemMenuPrincipal(const QString &acao);

// The updater's arguments for this program's news ("0 21") and help ("1 21").
QStringList argumentosAtualizadorNoticias();
QStringList argumentosAtualizadorAjuda();
