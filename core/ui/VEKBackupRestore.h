#pragma once
// The backup and restore window: mode 1 makes a backup into the default or a
// chosen folder, mode 2 restores a chosen archive after the refusals and the
// question. A successful restore marks the machine for a restart and ends
// the program.
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;
namespace vek::backup { struct Progresso; }

class TfrmBackupRestore : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBackupRestore(QWidget *parent = nullptr);

    // Set by the caller before showing.
    int Modo = 1; // 1 backup, 2 restore
    QString PastaBackup;
    QString ArquivoEscolhido() const { return m_arquivo; }

    // Seams: the folder and file choosers, the pause after a restore and the
    // end of the program (tests replace them).
    std::function<QString(const QString &inicial)> EscolhePasta;
    std::function<QString(const QString &inicial)> EscolheArquivo;
    std::function<void(int ms)> Pausa;
    std::function<void()> EncerraPrograma;

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void btnConfirmarClick();
    void btnPesquisarClick();
    void btnRestaurarClick();
    void tmrProgressBarTimer();
    // What the backup or restore is doing: step and rows done of rows.
    void mostraProgresso(const vek::backup::Progresso &progresso);

    QWidget *pnlBackup;
    QWidget *pnlRestore;
    QRadioButton *rbDiretorioPadrao;
    QRadioButton *rbEscolherDiretorio;
    QPushButton *btnConfirmar;
    QLineEdit *edtRestore;
    QPushButton *btnPesquisar;
    QPushButton *btnRestaurar;
    QProgressBar *pb1;
    QTimer *tmrProgressBar;
    QLabel *lblProgresso;
    QProgressBar *pbEtapa;
    QString m_arquivo;
};
