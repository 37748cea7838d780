/*
 * Extends the about box with a scrolling list of usage instructions. The texts come from secoes()
 * as titled sections, and the constructor turns each title and paragraph into a label inside one
 * scroll area, which it appends to the layout already made by TfrmSobre. Nothing changes after
 * construction, so a new instruction only needs a new entry in the list.
 */
#include "VEKPrincipaisInstrucoesUso.h"
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One block of the list: a title shown in bold and the paragraphs below it, each of which gets its
// own label in the order given.
struct Secao {
    QString titulo;
    QStringList textos;
};

// The order here is the order on screen, and it also numbers the title labels. A paragraph that
// needs markup must begin with <b>, since that prefix is what the constructor tests.
QList<Secao> secoes()
{
    return {
        {QStringLiteral("• Solicitar Sequência Numérica:."),
         {QStringLiteral("É necessário estar conectado à internet e o Emitente cadastrado previamente na URX. Quando o "
                         "usuário tiver emitido a partir de 70% dos números disponíveis na sequência numérica, o "
                         "aplicativo exibirá a mensagem:\"Favor transmitir, arquivo já possui 70% da seqüência "
                         "numérica emitida.\", mas não impedirá a emissão.")}},
        {QStringLiteral("• Cancelamento de Sequência Numérica:."),
         {QStringLiteral("Antes do cancelamento, transmitir as VEK emitidas no aplicativo Offline.")}},
        {QStringLiteral("• Emissão de VEK Offline: "),
         {QStringLiteral("Se o Emitente acionar a funcionalidade \"Emitir VEK\" sem que tenha transmitido notas "
                         "fiscais até o 07º dia a contar da data da instalação da sequência ou da última transmissão "
                         "de notas, o aplicativo exibe a mensagem: \"Somente será possível emitir notas fiscais "
                         "tessiras após transmissão do arquivo com as Notas Fiscais já emitidas.\"."),
          QStringLiteral("Se o prazo de 07 dias para a transmissão das notas fiscais estiver extrapolado, o aplicativo "
                         "exibe a mensagem: \"Você possui notas fiscais pendentes de transmissão a 07 dias (ou mais). "
                         "Favor realizar a transmissão das notas pendentes.\".")}},
        {QStringLiteral("• Produtor Rural: "),
         {QStringLiteral("Solicitar Autorização de uso antes de usar o aplicativo VEK Offline."),
          QStringLiteral("No caso emitente filial, solicitar autorização de uso do aplicativo VEK Offline primeiro "
                         "para a matriz e depois para filial.")}},
        {QStringLiteral("• Transmitir Notas Fiscais Para Emitente Filial:"),
         {QStringLiteral("<b>Domínio:</b> Inscrição Estadual  da matriz do produtor rural."),
          QStringLiteral("<b>Usuário:</b> CPF do responsável."),
          QStringLiteral("<b>Senha:</b> Mesma utilizada para acessar o DORSEL.")}},
    };
}

} // namespace

TfrmPricipaisInstrucoesUso::TfrmPricipaisInstrucoesUso(QWidget *parent) : TfrmSobre(parent)
{
    setObjectName(QStringLiteral("frmPricipaisInstrucoesUso"));
    setWindowTitle(QStringLiteral("..: Principais Instruções de Uso"));
    // Replaces whatever flags the base constructor set, so it has to come after it; here the
    // window gets the plain dialog frame.
    setWindowFlags(Qt::Dialog);
    auto *area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("scrInstrucoes"));
    // Lets the content take the width of the visible area, so the paragraphs wrap to it. With the
    // horizontal bar off, wider content would be out of reach.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *conteudo = new QWidget(area);
    conteudo->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(conteudo);
    int n = 0;
    for (const Secao &s : secoes()) {
        auto *titulo = new QLabel(s.titulo, conteudo);
        // The counter is raised before use, so the five titles are named lblTitulo1 to lblTitulo5.
        titulo->setObjectName(QStringLiteral("lblTitulo%1").arg(++n));
        QFont negrito = titulo->font();
        negrito.setBold(true);
        titulo->setFont(negrito);
        titulo->setStyleSheet(QStringLiteral("color: #1f4e79;"));
        layout->addWidget(titulo);
        for (const QString &t : s.textos) {
            auto *texto = new QLabel(t, conteudo);
            texto->setWordWrap(true);
            // Set explicitly instead of left to Qt's guess: "<b>Senha:</b> ..." is rendered as
            // markup, while any other paragraph shows its characters as they are, including a tag
            // further along.
            texto->setTextFormat(t.startsWith(QLatin1String("<b>")) ? Qt::RichText : Qt::PlainText);
            texto->setContentsMargins(16, 0, 0, 4);
            layout->addWidget(texto);
        }
    }
    // Takes up the spare height, so short content stays at the top instead of spreading its labels
    // apart.
    layout->addStretch(1);
    area->setWidget(conteudo);
    // Relies on TfrmSobre having installed a QVBoxLayout; the cast is not checked, so another kind
    // of layout there would break this line. The this-> is needed because the local variable
    // layout hides the method.
    static_cast<QVBoxLayout *>(this->layout())->addWidget(area, 1);
    resize(620, 640);
}
