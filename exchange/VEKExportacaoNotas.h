#pragma once
// The rules of the export window: ticking invoices of the export list
// (TdmNotaFiscal::cdsNotaFiscalExportarXML; the ticks are the set of ticked
// keys the module keeps beside it, shown in the field SELECAO, in memory
// only), checking a number range against the listed numbers, and writing the
// ticked invoices into the export folder of the day.
#include <QString>
#include <QStringList>

namespace vek::dataset { class ConjuntoDados; }
class TdmGeraXMLNotaFiscal;
class TdmNotaFiscal;
class TGeraXMLNotaFiscal;

class TExportacaoNotasRN {
public:
    // Whether the visible row at `posicao` is ticked (its row is not read
    // for that).
    static bool Selecionada(const TdmNotaFiscal &notas, int posicao);
    // Ticks or clears the current row.
    static void DefineSelecao(TdmNotaFiscal &notas, bool selecionada);
    static void AlternaSelecao(TdmNotaFiscal &notas);
    // Every row ticked (or cleared), none of them read; the cursor stays.
    static void MarcaTodas(TdmNotaFiscal &notas, bool selecionada);

    // First and last listed NUMERO_NOTA (0 for an empty list).
    static qint64 PrimeiroNumero(const vek::dataset::ConjuntoDados &lista);
    static qint64 UltimoNumero(const vek::dataset::ConjuntoDados &lista);

    // The checks of a range against the listed numbers: the messages in the
    // order they are shown, and the edit that gets the focus ("medtInicio",
    // "medtFim"; the last one that failed).
    struct VerificacaoGrupo {
        QStringList mensagens;
        QString foco;
        bool valido() const { return mensagens.isEmpty(); }
    };
    static VerificacaoGrupo VerificaGrupo(qint64 inicio, qint64 fim, qint64 primeiro, qint64 ultimo);
    // Clears every row, checks the range and, when it is valid, ticks the
    // rows whose number lies from inicio to fim. An empty list is left
    // alone. The list is in number order: the rows of the range are found
    // by halving it, reading only the rows looked at.
    static VerificacaoGrupo SelecionaGrupo(TdmNotaFiscal &notas, qint64 inicio, qint64 fim);
    // The number in an edit of the mask "999.999.999" (dots and blanks
    // taken out; empty reads as 0).
    static qint64 LeNumeroFaixa(const QString &texto);

    // Writes each ticked invoice, in the list's order, into `pasta` (created
    // when missing).
    struct ResultadoExportacao {
        QStringList arquivos; // written, sorted
        QStringList falhas;   // numbers of the ticked invoices not written
        bool vazio() const { return arquivos.isEmpty() && falhas.isEmpty(); }
    };
    static ResultadoExportacao Exporta(TdmNotaFiscal &notas, TdmGeraXMLNotaFiscal &dm,
                                       TGeraXMLNotaFiscal &gerador, const QString &pasta);
    // The message of the result (information), or of a failure (warning).
    static QString MensagemResultado(const ResultadoExportacao &resultado);
    static QString MensagemNenhumSelecionado() { return QStringLiteral("Nenhum arquivo foi selecionado."); }
};
