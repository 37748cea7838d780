/*
 * Offers backup and restore in one dialog, with Modo choosing the panel: 1 is backup, any other
 * value is restore. Modo must be set before the dialog is shown, since showEvent reads it to pick
 * panel, title and help topic. Either button runs TBackupRestoreRN directly in its click handler
 * while a scoped listener feeds mostraProgresso. Choosing a folder or file, pausing and ending the
 * program go through replaceable functions that the constructor fills with defaults. A backup ends
 * by closing the dialog, a successful restore by ending the program.
 */
#include "VEKBackupRestore.h"
#include "TamanhoJanela.h"

#include "Espera.h"
#include "VEKSelecionaArquivo.h"
#include "core/BackupTabelas.h"
#include "core/URXFWUtils.h"
#include "core/VEKBackupRestoreRN.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/MarcadorReinicio.h"
#include "platform/system/PastaPrograma.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace dialogs = vek::dialogs;

using vek::ui::CursorEspera;

TfrmBackupRestore::TfrmBackupRestore(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackupRestore"));
    auto *layout = new QVBoxLayout(this);

    pnlBackup = new QWidget(this);
    pnlBackup->setObjectName(QStringLiteral("pnlBackup"));
    auto *lb = new QVBoxLayout(pnlBackup);
    auto *rgDirBackup = new QGroupBox(QStringLiteral("Selecione o diretório de backup:. "), pnlBackup);
    rgDirBackup->setObjectName(QStringLiteral("rgDirBackup"));
    auto *lr = new QVBoxLayout(rgDirBackup);
    rbDiretorioPadrao = new QRadioButton(QStringLiteral("DIRETÓRIO PADRÃO"), rgDirBackup);
    rbDiretorioPadrao->setObjectName(QStringLiteral("rbDiretorioPadrao"));
    rbDiretorioPadrao->setChecked(true);
    rbEscolherDiretorio = new QRadioButton(QStringLiteral("ESCOLHER DIRETÓRIO"), rgDirBackup);
    rbEscolherDiretorio->setObjectName(QStringLiteral("rbEscolherDiretorio"));
    lr->addWidget(rbDiretorioPadrao);
    lr->addWidget(rbEscolherDiretorio);
    lb->addWidget(rgDirBackup);
    btnConfirmar = new QPushButton(QStringLiteral("&Confirmar"), pnlBackup);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    auto *lbb = new QHBoxLayout;
    lbb->addStretch();
    lbb->addWidget(btnConfirmar);
    lb->addLayout(lbb);
    layout->addWidget(pnlBackup);

    pnlRestore = new QWidget(this);
    pnlRestore->setObjectName(QStringLiteral("pnlRestore"));
    auto *lrs = new QVBoxLayout(pnlRestore);
    lrs->addWidget(new QLabel(QStringLiteral("Arquivo de backup:"), pnlRestore));
    auto *linha = new QHBoxLayout;
    edtRestore = new QLineEdit(pnlRestore);
    edtRestore->setObjectName(QStringLiteral("edtRestore"));
    // Read-only, so the path comes from the file chooser and the button state set there stays in
    // step with it.
    edtRestore->setReadOnly(true);
    edtRestore->setMinimumWidth(360);
    btnPesquisar = new QPushButton(QStringLiteral("Pesquisar"), pnlRestore);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    linha->addWidget(edtRestore, 1);
    linha->addWidget(btnPesquisar);
    lrs->addLayout(linha);
    pb1 = new QProgressBar(pnlRestore);
    pb1->setObjectName(QStringLiteral("pb1"));
    // Advanced by the timer in steps of 10, so 30 ticks fill it; it shows passing time, while
    // pbEtapa shows measured progress.
    pb1->setRange(0, 300);
    pb1->setValue(0);
    lrs->addWidget(pb1);
    btnRestaurar = new QPushButton(QStringLiteral("&Confirmar"), pnlRestore);
    btnRestaurar->setObjectName(QStringLiteral("btnRestaurar"));
    btnRestaurar->setEnabled(false);
    auto *lrb = new QHBoxLayout;
    lrb->addStretch();
    lrb->addWidget(btnRestaurar);
    lrs->addLayout(lrb);
    layout->addWidget(pnlRestore);

    // The step under way, shown while a backup or restore runs.
    lblProgresso = new QLabel(this);
    lblProgresso->setObjectName(QStringLiteral("lblProgresso"));
    lblProgresso->setMinimumWidth(360);
    pbEtapa = new QProgressBar(this);
    pbEtapa->setObjectName(QStringLiteral("pbEtapa"));
    // A range of 0 to 1 gives an empty bar; with 0 to 0 Qt would draw a moving busy indicator.
    pbEtapa->setRange(0, 1);
    pbEtapa->setValue(0);
    // Both stay hidden until the first progress report, when mostraProgresso shows them.
    lblProgresso->hide();
    pbEtapa->hide();
    layout->addWidget(lblProgresso);
    layout->addWidget(pbEtapa);

    tmrProgressBar = new QTimer(this);
    tmrProgressBar->setObjectName(QStringLiteral("tmrProgressBar"));

    connect(btnConfirmar, &QPushButton::clicked, this, &TfrmBackupRestore::btnConfirmarClick);
    connect(btnPesquisar, &QPushButton::clicked, this, &TfrmBackupRestore::btnPesquisarClick);
    connect(btnRestaurar, &QPushButton::clicked, this, &TfrmBackupRestore::btnRestaurarClick);
    connect(tmrProgressBar, &QTimer::timeout, this, &TfrmBackupRestore::tmrProgressBarTimer);

    // Defaults that can be replaced after construction. An empty result means nothing was chosen,
    // and the click handlers treat an empty function the same way.
    EscolhePasta = [this](const QString &inicial) {
        return SelecionaPasta(QStringLiteral("SELECIONE O DIRETÓRIO PARA BACKUP."), inicial, this);
    };
    EscolheArquivo = [this](const QString &inicial) {
        return SelecionaArquivo(inicial, QStringLiteral("Backup VEKOFFLINE|*.vek"), QString(), this);
    };
    Pausa = vek::ui::pausaProcessandoEventos;
    // Leaves every event loop: the program body ends normally.
    EncerraPrograma = [] { QCoreApplication::exit(0); };
}

void TfrmBackupRestore::showEvent(QShowEvent *evento)
{
    const bool backup = Modo == 1;
    setWindowTitle(backup ? QStringLiteral("..: Efetuar Backup") : QStringLiteral("..: Restaurar Backup"));
    setProperty("HelpContext", backup ? 47 : 48);
    pnlBackup->setVisible(backup);
    pnlRestore->setVisible(!backup);
    // Has to follow the visibility changes: a hidden panel takes no room in the layout, so the
    // dialog shrinks to the one in use.
    adjustSize();
    vek::ui::posicionaNaTela(this); // for the size of this mode's panel
    QDialog::showEvent(evento);
}

void TfrmBackupRestore::btnConfirmarClick()
{
    btnConfirmar->setEnabled(false);
    btnConfirmar->setText(QStringLiteral("Aguarde..."));
    // Created even when another folder is about to be chosen, because the chooser starts from it.
    QDir().mkpath(PastaBackup);
    QString pasta = PastaBackup;
    // If the choice is cancelled the folder is empty: no backup runs, but the dialog still closes
    // at the end.
    if (rbEscolherDiretorio->isChecked())
        pasta = EscolhePasta ? EscolhePasta(PastaBackup) : QString();
    if (!pasta.isEmpty()) {
        // The wait cursor and the listener last for this block, so both are gone before the
        // controls are put back.
        CursorEspera cursor;
        vek::backup::EscutaProgresso escuta([this](const vek::backup::Progresso &p) { mostraProgresso(p); });
        TBackupRestoreRN().RealizaBackup(pasta);
    }
    lblProgresso->hide();
    pbEtapa->hide();
    btnConfirmar->setText(QStringLiteral("&Confirmar"));
    btnConfirmar->setEnabled(true);
    close();
}

void TfrmBackupRestore::btnPesquisarClick()
{
    const QString arquivo = EscolheArquivo ? EscolheArquivo(PastaBackup) : QString();
    // Cancelling the chooser also drops an earlier choice: the field is emptied and the restore
    // button disabled, so an old path cannot be restored by mistake.
    m_arquivo = arquivo;
    edtRestore->setText(arquivo);
    btnRestaurar->setEnabled(!arquivo.isEmpty());
}

void TfrmBackupRestore::btnRestaurarClick()
{
    // Asked before the warning, so the user is not made to confirm a restore that would then be
    // refused. An empty reason means it may go ahead.
    const QString motivo = TBackupRestoreRN::MotivoRecusaRestauracao();
    if (!motivo.isEmpty()) {
        dialogs::MessageDlg(motivo, dialogs::Tipo::Erro, dialogs::Ok);
        return;
    }
    if (dialogs::MessageDlg(QStringLiteral("!!! ATENÇÃO !!!\n\rO processo de restauração irá SUBSTITUIR TODOS OS "
                                           "DADOS EXISTENTES.\n\rDeseja continuar o procedimento?"),
                            dialogs::Tipo::Aviso, dialogs::Botoes(dialogs::Sim) | dialogs::Nao) != dialogs::Sim)
        return;

    // Blocks a second start or a change of file while events are handled during the restore. After
    // success the buttons stay disabled, as the program is about to end.
    btnPesquisar->setEnabled(false);
    btnRestaurar->setEnabled(false);
    bool ok = false;
    {
        // This block closes before either result message opens, so the wait cursor does not stay
        // over a box the user must answer.
        CursorEspera cursor;
        // An interval of 0 asks for the first tick at once; tmrProgressBarTimer then slows it
        // down. Ticks arrive only when events are processed during the restore.
        tmrProgressBar->start(0);
        TURXUtils::MostraMensagemStatus(QStringLiteral("Restaurando Backup. Este processo pode demorar alguns minutos "
                                                       "dependendo do tamanho da sua base. Por favor aguarde."));
        {
            // An inner block ends the listening as soon as the restore returns, before the timer
            // stops and the pause begins.
            vek::backup::EscutaProgresso escuta([this](const vek::backup::Progresso &p) { mostraProgresso(p); });
            ok = TBackupRestoreRN().RealizaRestauracao(edtRestore->text());
        }
        tmrProgressBar->stop();
        if (ok) {
            // Sets the bar to 300 - 10 = 290, wherever the timer had brought it, and holds it
            // there for the 5000 ms pause; the last step to 300 comes after the block.
            pb1->setValue(pb1->maximum() - 10);
            if (Pausa)
                Pausa(5000);
        }
        TURXUtils::MostraMensagemStatus(QString());
    }
    // The chosen file is kept and both buttons come back, so the user can try again or pick
    // another.
    if (!ok) {
        dialogs::MessageDlg(QStringLiteral("Falha no processo de restauração."), dialogs::Tipo::Erro, dialogs::Ok);
        btnPesquisar->setEnabled(true);
        btnRestaurar->setEnabled(true);
        return;
    }
    pb1->setValue(pb1->maximum());
    // Written before the message, so the marker already exists if the computer is restarted while
    // the box is still open.
    vek::sys::MarcadorReinicio::cria(vek::sys::pastaPrograma());
    dialogs::MessageDlg(QStringLiteral("Backup restaurado com sucesso.\n\rReinicie seu computador para a utilização "
                                       "do sistema."),
                        dialogs::Tipo::Informacao, dialogs::Ok);
    if (EncerraPrograma)
        EncerraPrograma();
}

void TfrmBackupRestore::tmrProgressBarTimer()
{
    tmrProgressBar->stop();
    // The first tick brings the bar to 10 and later ones come 10 seconds apart, so it is full
    // after 29 more, about 290 seconds. The min holds it at 300 if the restore takes longer.
    pb1->setValue(std::min(pb1->maximum(), pb1->value() + 10));
    tmrProgressBar->setInterval(10000);
    tmrProgressBar->start();
}

void TfrmBackupRestore::mostraProgresso(const vek::backup::Progresso &progresso)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const bool backup = Modo == 1;
    QString texto;
    // The file stage is reported as a percentage, other stages as a record count with the stage's
    // own name in the text.
    if (progresso.etapa == vek::backup::kEtapaArquivo) {
        texto = backup ? QStringLiteral("Gravando o arquivo de backup") : QStringLiteral("Lendo o arquivo de backup");
        // A total of zero or less means no percentage, which also avoids a division by zero. The
        // division drops the fraction: 3 of 8 shows 37%.
        if (progresso.total > 0)
            texto += QStringLiteral(": %1%").arg(progresso.feitas * 100 / progresso.total);
    } else {
        // Counts use Brazilian grouping, so 12345 of 50000 reads "12.345 de 50.000 registros";
        // without a total, the "de" part is left out.
        texto = (backup ? QStringLiteral("Copiando ") : QStringLiteral("Restaurando ")) + progresso.etapa +
                QStringLiteral(": ") + br.toString(progresso.feitas);
        if (progresso.total > 0)
            texto += QStringLiteral(" de ") + br.toString(progresso.total);
        texto += QStringLiteral(" registros");
    }
    lblProgresso->setText(texto);
    // The bar counts in thousandths: row and byte counts may pass an int.
    pbEtapa->setRange(0, 1000);
    // For 1500 of 6000 this gives 1500 * 1000 / 6000 = 250, a quarter of the bar. The min holds it
    // at 1000 if more is done than announced, and an unknown total leaves it at 0.
    pbEtapa->setValue(progresso.total > 0 ? int(std::min<qint64>(1000, progresso.feitas * 1000 / progresso.total)) : 0);
    // Done at the first report only, so the dialog grows once and is not resized at each update.
    if (!lblProgresso->isVisible()) {
        lblProgresso->show();
        pbEtapa->show();
        adjustSize();
    }
}
