#pragma once
// TPrincipalRN: the decisions behind the main window. The first
// configuration of a new installation, which machine is the database server,
// when the backup is offered at exit, when the database is compacted, and the
// small questions the menu rules ask. Stateless: every call reads the INI
// and the database afresh; the window creates one, calls it and drops it.
//
// The questions that belong to other areas (emitters, invoices, numbers) are
// answered through ConsultasPrincipal, which the program body fills in once
// (core does not know those stores); an unset one answers false / "" /
// nothing.
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class TdmPrincipal;

struct ConsultasPrincipal {
    std::function<bool()> existemEmitentes;              // at least one EMITENTE row
    std::function<QString(const QString &)> nomeEmitente; // name of the emitter code
    std::function<bool(int modo)> existemNotasPendentes;  // statuses 2/3; 1 current emitter, 0 any
    std::function<void()> integridadeBase;               // repair of incomplete invoices
    std::function<bool()> existeNumeroLivre;             // any free number in the table
};
void DefineConsultasPrincipal(ConsultasPrincipal consultas);

class TPrincipalRN {
public:
    // Null: the process's dmPrincipal() at each call.
    explicit TPrincipalRN(TdmPrincipal *dm = nullptr);

    // The placeholder current emitter that means "no emitter exists yet".
    static inline const QString kEmitenteInexistente = QStringLiteral("9999999999");

    // When INI Parametros/PrimeiraConfiguracao reads as true (anything but a
    // false boolean): the defaults of a new installation are written, each
    // only where the setting is still empty, and PrimeiraConfiguracao
    // becomes "False". A reinstalled server or a lost INI so keeps the
    // database-wide choices (login, backup schedule) the administrator made.
    // True when it ran. Errors reach the caller.
    bool VerificaPrimeiraConfiguracao();
    // INI PrimeiraConfiguracao reads as true: VerificaPrimeiraConfiguracao
    // would save the defaults.
    static bool PrimeiraConfiguracaoPendente();
    // INI IpServidor is this machine's address (loopback counts as this
    // machine).
    static bool EhServidor();

    // ---- backup schedule (at exit)
    // Days between backups of an IntervaloBackup value: 0 every exit, 1, 7,
    // 15, 30; nullopt for "never" (any other number). A value that is not a
    // number throws std::invalid_argument.
    static std::optional<int> DiasIntervaloBackup(const QString &intervalo);
    // The date of a stored UltimoBackup, read by its date part (the backup
    // writes "dd/mm/yyyy hh:mm:ss", older rows "dd/mm/yyyy"); an empty or
    // unreadable value gives today minus 12 months.
    static QDate DataUltimoBackup(const QString &ultimoBackup, const QDate &hoje);
    // The backup is due today for that interval and last backup.
    static bool BackupVencido(const QString &intervalo, const QString &ultimoBackup, const QDate &hoje);
    // What picks another folder when the administrator declines the default
    // one (the window installs a folder chooser); "" means none was chosen.
    using EscolhePasta = std::function<QString(const QString &titulo)>;
    // What writes the backup into a folder; unset: TBackupRestoreRN.
    using ExecutaBackup = std::function<bool(const QString &pasta)>;
    // On the server machine only: when the schedule says the backup is due,
    // asks "Deseja realizar o backup no caminho padrão estabelecido pelo
    // Administrador?" (Sim, Não, Fechar). Sim backs up into INI
    // DiretorioBackup; Não into the folder the chooser gives (nothing when
    // none); Fechar does nothing. True when the offer was made.
    bool AgendaBackup(const EscolhePasta &escolhePasta = {}, const ExecutaBackup &executaBackup = {});

    // On the server machine and with no other attachment: compacts the
    // database file of INI "Caminho Banco"/Database. Errors are logged.
    void CompactaBase();

    // ---- the menu rules' questions
    bool HaEmitenteSelecionado();
    bool ExistemEmitentes();
    bool ExistemNotasPendentes(int modo);
    void IntegridadeBase();
    QString RetornaNomeEmitente();
    QString RetornaQtdeNumerosDisponiveis();
    bool PrimeiroBackupPendente();
    bool ExisteNumeroLivre();
    // The logged-in user's name as the users store gives it (upper case);
    // "" without that store or a logged-in user.
    QString RetornaNomeUsuario();

private:
    TdmPrincipal &dm() const;
    TdmPrincipal *m_dm;
};
