/*
 * Draws the invoice pages and the collection slip with coordinates in millimetres, putting text,
 * boxes, lines and bar codes onto the Pagina it is handed. Values arrive as ready text in maps
 * keyed by field name; nothing is calculated here except positions. Both page methods work from
 * top to bottom with a running y: a block is drawn at y, then y is moved past it, so a changed
 * height shifts what follows. Rows of boxes go through linhaCaixas, and both documents share the
 * heading helper. The invoice takes its map and its slice of the item list by page index, while
 * the slip is a single page that draws its upper block twice from one map.
 */
#include "RelatoriosImpressos.h"

#include "CodigosImpressao.h"
#include "platform/report/CodigoBarras.h"
#include "platform/report/Pagina.h"

using vek::report::CodigoBarrasI25;
using vek::report::Fonte;
using vek::report::Pagina;

namespace vek::impressao {

namespace {

// Page frame of the invoice (mm).
constexpr double kEsq = 8;
// With the left margin of 8 this puts the right edge at 202, which leaves 8 mm on the right of an
// A4 sheet 210 mm wide. The fixed column widths further down are chosen to add up to 194, so
// changing this value alone would leave those rows short of the frame or beyond it.
constexpr double kLarg = 194;
constexpr double kLinha = 7;      // height of a row of boxes
constexpr double kTitulo = 3.5;   // height of a section heading
constexpr double kVao = 1;        // gap between sections
// This height is multiplied by the number of item lines on a page, so small changes grow: 20 lines
// at 3.9 take 78 mm, and at 4.3 they would take 86 and push the blocks below down by 8 mm.
constexpr double kLinhaItem = 3.9;
// Narrow module of the control code (its bar code spans about 103 mm, the
// size of a bank collection code) and of the DAE's collection code.
constexpr double kModuloControle = 0.254;
constexpr double kModuloDAE = 0.33;

// Default font for the values in linhaCaixas; rows of amounts pass a font made by numerica
// instead.
const Fonte kValor{7.5};
const Fonte kValorNegrito = vek::report::numerica(7.5, true);

Qt::Alignment direita() { return Qt::AlignRight; }

// A row of boxes of the given widths (mm) from the left margin.
struct Coluna {
    // Widths are taken as given: nothing checks that a row adds up to the frame, so a change to
    // one box must be made good in another box of the same row.
    double largura;
    QString legenda;
    QString valor;
    Qt::Alignment alinhamento = Qt::AlignLeft;
};
// x is a copy that moves right by the width of the box just drawn, so neighbouring boxes share an
// edge. The caller's y is untouched and must be advanced by the caller. The font holds for the
// whole row, which is why a row that mixes fonts is drawn with several calls. An empty list draws
// nothing.
void linhaCaixas(Pagina &p, double x, double y, double altura, const QList<Coluna> &colunas, const Fonte &fonte = kValor)
{
    for (const Coluna &c : colunas) {
        p.caixa(QRectF(x, y, c.largura, altura), c.legenda, c.valor, c.alinhamento, fonte);
        x += c.largura;
    }
}

// Draws only the arms and the two lines of text; the frame is left to the callers. The sizes
// follow the height of r: at 9.5 mm the arms are 7.6 mm wide and the text starts 10.1 mm from the
// left edge.
void cabecalhoDepartamento(Pagina &p, const QRectF &r, double tamanho)
{
    p.brasao(QRectF(r.left() + 1, r.top() + 0.8, r.height() * 0.8, r.height() - 1.6));
    const double x = r.left() + r.height() * 0.8 + 2.5;
    // The upper line sits at the bottom of its half and the lower one at the top of its own, so
    // the two meet at the middle of r whatever its height. The second is 0.8 smaller than the size
    // passed in, for example 7 and 6.2.
    p.texto(QRectF(x, r.top() + 0.5, r.right() - x - 1, r.height() / 2 - 0.5), kNomeEstado, Fonte{tamanho, true},
            Qt::AlignLeft | Qt::AlignBottom);
    p.texto(QRectF(x, r.top() + r.height() / 2, r.right() - x - 1, r.height() / 2 - 0.5), kNomeSecretaria,
            Fonte{tamanho - 0.8}, Qt::AlignLeft | Qt::AlignTop);
}

// The digits under a bar code, in groups of eleven for reading aloud.
QString agrupado(const QString &digitos)
{
    // mid returns what is left when fewer than eleven characters remain, so 44 digits give four
    // full groups and 25 give 11, 11 and 3. Empty input gives an empty string. The spaces are for
    // the reader only: the bar code is built from the ungrouped text.
    QStringList grupos;
    for (int i = 0; i < digitos.size(); i += 11)
        grupos << digitos.mid(i, 11);
    return grupos.join(u' ');
}

} // namespace

// ---------------------------------------------------------------- invoice

RelatorioNotaFiscal::RelatorioNotaFiscal(const QList<QMap<QString, QString>> &paginas, const QList<LinhaItem> &itens)
    : m_paginas(paginas), m_itens(itens)
{
}

// indice counts from zero and must be below paginas(), because at() does not accept an index
// outside the list. The heights add up to a fixed total: with 20 item lines the last frame ends at
// 284 mm and the page number at 288, on a sheet of 297. A block can therefore grow by only a few
// millimetres unless another one shrinks.
void RelatorioNotaFiscal::desenhaPagina(Pagina &p, int indice)
{
    const QMap<QString, QString> &v = m_paginas.at(indice);
    // A name that is not in the map gives an empty string, so a misspelt key shows up as an empty
    // box and not as an error. The names are plain ASCII, which is what QLatin1String needs.
    auto c = [&](const char *nome) { return v.value(QLatin1String(nome)); };
    // Only the exact text "0" means that this is not a printed copy; an absent NUM_VIA counts as
    // printed. The flag decides on the emblem, the copy number in the heading and the bar code in
    // box 71.
    const bool copiaImpressa = c("NUM_VIA") != QStringLiteral("0");
    const double dir = kEsq + kLarg;

    // Behind everything: the emblem of a printed copy, or the notice that
    // this is not a fiscal document.
    if (copiaImpressa)
        p.brasao(QRectF(70, 100, 70, 85), QColor(235, 235, 235));
    // This has to come before the frames and values, since what is drawn later lies on top. At 128
    // to 148 mm the pale text falls within the item table.
    if (!c("NaoDocFiscal_01").isEmpty())
        p.texto(QRectF(kEsq, 128, kLarg, 20), c("NaoDocFiscal_01"), Fonte{38, true, 20, QColor(222, 222, 222)},
                Qt::AlignCenter);

    // Heading.
    double y = 7;
    // The three blocks of the heading share this height. On the left the parts are 9.5, 6.8, 6.8
    // and 6.9, which make 30, so the last box closes exactly on the frame.
    const double alturaCabecalho = 30;
    p.retangulo(QRectF(kEsq, y, 100, alturaCabecalho));
    cabecalhoDepartamento(p, QRectF(kEsq, y, 100, 9.5), 7);
    p.caixa(QRectF(kEsq, y + 9.5, 100, 6.8), QStringLiteral("01 IDENTIFICAÇÃO DO EMITENTE"), c("CAMPO_01"));
    p.caixa(QRectF(kEsq, y + 16.3, 100, 6.8), QStringLiteral("02 NOME / RAZÃO SOCIAL DO EMITENTE"), c("EMI_NOME"));
    p.caixa(QRectF(kEsq, y + 23.1, 100, 6.9),
            QStringLiteral("03 MUNICÍPIO E UNIDADE ADMINISTRATIVA OU ENTIDADE AUTORIZADA À EMISSÃO"), c("CAMPO_03"));

    const double xMeio = kEsq + 100;
    p.retangulo(QRectF(xMeio, y, 46, alturaCabecalho));
    p.texto(QRectF(xMeio, y + 3, 46, 7), QStringLiteral("NOTA FISCAL"), Fonte{13, true}, Qt::AlignCenter);
    p.texto(QRectF(xMeio, y + 10, 46, 6), QStringLiteral("TESSIRA"), Fonte{11, true}, Qt::AlignCenter);
    p.texto(QRectF(xMeio, y + 19, 46, 6), c("TIPO_NOTA"), Fonte{9, true}, Qt::AlignCenter);

    const double xDir = xMeio + 46;
    // The right block takes what the other two leave: 202 - 154 = 48 mm. Widening the middle block
    // narrows this one, and the right edge stays in place.
    const double largDir = dir - xDir;
    p.retangulo(QRectF(xDir, y, largDir, alturaCabecalho));
    p.texto(QRectF(xDir + 1, y + 0.5, 10, 2.5), QStringLiteral("Nº"), Fonte{Pagina::kFonteLegenda});
    p.texto(QRectF(xDir, y + 2, largDir, 6), c("NUMERO_NOTA"), Fonte{11, true}, Qt::AlignCenter);
    p.texto(QRectF(xDir, y + 8, largDir, 4.5), QStringLiteral("Série: ") + c("SERIE_NOTA"), Fonte{8}, Qt::AlignCenter);
    p.linha(QPointF(xDir, y + 13), QPointF(dir, y + 13));
    if (copiaImpressa)
        p.texto(QRectF(xDir, y + 14, largDir, 5.5), c("NUM_VIA"), Fonte{10, true}, Qt::AlignCenter);
    p.texto(QRectF(xDir, y + 20, largDir, 4.5), c("TEXTO_VIA_01"), Fonte{7.5, true}, Qt::AlignCenter);
    p.texto(QRectF(xDir, y + 24.5, largDir, 4.5), c("TEXTO_VIA_02"), Fonte{7.5, true}, Qt::AlignCenter);
    y += alturaCabecalho + kVao;

    // The widths 72, 16, 36, 24, 27 and 19 add up to 194.
    linhaCaixas(p, kEsq, y, kLinha,
                {{72, QStringLiteral("04 NATUREZA DA OPERAÇÃO"), c("NATUREZA_OPER")},
                 {16, QStringLiteral("05 CFOP"), c("COD_CFOP"), Qt::AlignCenter},
                 {36, QStringLiteral("06 INSC. EST. DO SUBSTITUTO TRIBUTÁRIO"), c("INSC_EST_SUBST_TRIBUT")},
                 {24, QStringLiteral("07 DATA DA EMISSÃO"), c("CAMPO_07"), Qt::AlignCenter},
                 {27, QStringLiteral("08 DATA DA SAÍDA / ENTRADA"), c("DATA_SAIDA_ENTRADA"), Qt::AlignCenter},
                 {19, QStringLiteral("09 HORA DA SAÍDA"), c("CAMPO_09"), Qt::AlignCenter}});
    y += kLinha + kVao;

    // Sender and recipient.
    struct Parte {
        // What differs between the two parties, so that one loop can draw both. primeira is the
        // number of the first box. The char pointers hold keys of the map, not values; these
        // fields are found under CAMPO_nn names, while the others are found under the prefix plus
        // a common name.
        QString titulo, prefixo;
        int primeira;
        const char *doc, *end, *bairro, *ie;
    };
    const Parte partes[] = {{QStringLiteral("REMETENTE"), QStringLiteral("REM_"), 10, "CAMPO_11", "CAMPO_12", "CAMPO_13", "CAMPO_19"},
                            {QStringLiteral("DESTINATÁRIO"), QStringLiteral("DEST_"), 20, "CAMPO_21", "CAMPO_22", "CAMPO_23", "CAMPO_29"}};
    for (const Parte &pt : partes) {
        // Builds the number in front of a caption from the party's first number: n(9) is "19 " for
        // the sender and "29 " for the recipient. The captions thus follow primeira, but the CAMPO
        // keys in the table do not and must be kept in step by hand.
        auto n = [&](int k) { return QStringLiteral("%1 ").arg(pt.primeira + k, 2, 10, QLatin1Char('0')); };
        // Joins prefix and name, so f("NOME") reads REM_NOME in the first round and DEST_NOME in
        // the second.
        auto f = [&](const char *campo) { return v.value(pt.prefixo + QLatin1String(campo)); };
        p.titulo(QRectF(kEsq, y, kLarg, kTitulo), pt.titulo);
        y += kTitulo;
        // Box n(9) stands in the first row, beside the tax number, so the numbers do not run in
        // reading order. The three rows add up to 194 mm each.
        linhaCaixas(p, kEsq, y, kLinha,
                    {{118, n(0) + QStringLiteral("NOME / RAZÃO SOCIAL"), f("NOME"), Qt::AlignLeft},
                     {38, n(1) + QStringLiteral("CPF / CNPJ"), v.value(QLatin1String(pt.doc)), Qt::AlignCenter},
                     {38, n(9) + QStringLiteral("INSCRIÇÃO ESTADUAL"), v.value(QLatin1String(pt.ie)), Qt::AlignCenter}});
        y += kLinha;
        linhaCaixas(p, kEsq, y, kLinha,
                    {{118, n(2) + QStringLiteral("ENDEREÇO"), v.value(QLatin1String(pt.end))},
                     {76, n(3) + QStringLiteral("BAIRRO / DISTRITO"), v.value(QLatin1String(pt.bairro))}});
        y += kLinha;
        linhaCaixas(p, kEsq, y, kLinha,
                    {{22, n(4) + QStringLiteral("CEP"), f("CEP"), Qt::AlignCenter},
                     {70, n(5) + QStringLiteral("MUNICÍPIO"), f("MUNICIPIO")},
                     {34, n(6) + QStringLiteral("FONE / FAX"), f("FONE_FAX")},
                     {12, n(7) + QStringLiteral("UF"), f("SIGLA_UF"), Qt::AlignCenter},
                     {56, n(8) + QStringLiteral("PAÍS"), f("PAIS")}});
        y += kLinha + kVao;
    }

    // Items: 20 lines a page.
    p.titulo(QRectF(kEsq, y, kLarg, kTitulo), QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"));
    y += kTitulo;
    // One table serves both the captions and the cells below them, which keeps the two aligned.
    // Its order must match the valores array in the item loop, and its widths add up to 194.
    const struct {
        double largura;
        const char *legenda;
        Qt::Alignment alinhamento;
    } colunas[] = {{9, "30 ITEM", Qt::AlignCenter},
                   {83, "31 DESCRIÇÃO DOS PRODUTOS / SERVIÇOS", Qt::AlignLeft},
                   {10, "32 CST", Qt::AlignCenter},
                   {10, "33 UND", Qt::AlignCenter},
                   {22, "34 QUANTIDADE", Qt::AlignRight},
                   {22, "35 VALOR UNITÁRIO", Qt::AlignRight},
                   {24, "36 VALOR TOTAL", Qt::AlignRight},
                   {14, "37 ALÍQ. ICMS", Qt::AlignRight}};
    const double alturaLegendas = 4;
    // The frame has room for a full page of lines however many items there are, so the blocks
    // below stay at the same height on all pages.
    const double alturaItens = alturaLegendas + kItensPorPagina * kLinhaItem;
    p.retangulo(QRectF(kEsq, y, kLarg, alturaItens));
    p.linha(QPointF(kEsq, y + alturaLegendas), QPointF(dir, y + alturaLegendas));
    double x = kEsq;
    for (const auto &col : colunas) {
        // The first column needs no line of its own, since the left side of the frame is already
        // there.
        if (x > kEsq)
            p.linha(QPointF(x, y), QPointF(x, y + alturaItens), 0.15);
        // The captions contain accented letters held as UTF-8 bytes, so they go through fromUtf8;
        // read as Latin-1 they would come out garbled.
        p.texto(QRectF(x + 0.6, y, col.largura - 1.2, alturaLegendas), QString::fromUtf8(col.legenda),
                Fonte{Pagina::kFonteLegenda, true, 3.2}, col.alinhamento | Qt::AlignVCenter);
        x += col.largura;
    }
    // Page index 1 starts at item 20. With 45 items the third page draws items 40 to 44 and leaves
    // the other lines blank. The number of pages comes from the list of maps and not from the
    // items, so whoever builds the maps must supply one for each group of 20 or the remaining
    // items are not drawn.
    const int primeiro = indice * kItensPorPagina;
    for (int i = 0; i < kItensPorPagina && primeiro + i < m_itens.size(); ++i) {
        const LinhaItem &it = m_itens.at(primeiro + i);
        const QString valores[] = {it.numero, it.itens, it.cst, it.und, it.quantidade, it.valorUnitario, it.valorTotal, it.icms};
        const double yl = y + alturaLegendas + i * kLinhaItem;
        x = kEsq;
        // The 8 is the length of both colunas and valores; a new column needs an entry in each and
        // a new count here.
        for (int k = 0; k < 8; ++k) {
            Fonte fonte{7, false, 4.5};
            fonte.inteiro = k != 1; // everything but the description is a number or a code
            p.texto(QRectF(x + 0.8, yl, colunas[k].largura - 1.6, kLinhaItem), valores[k], fonte,
                    colunas[k].alinhamento | Qt::AlignVCenter);
            x += colunas[k].largura;
        }
    }
    y += alturaItens + kVao;

    // Taxes.
    p.titulo(QRectF(kEsq, y, kLarg, kTitulo), QStringLiteral("CÁLCULO DO IMPOSTO"));
    y += kTitulo;
    // A fifth of the frame is 38.8 mm. Dividing kLarg keeps these rows flush with the frame if its
    // width changes, unlike the rows with fixed widths.
    const double q5 = kLarg / 5;
    linhaCaixas(p, kEsq, y, kLinha,
                {{q5, QStringLiteral("38 BASE DE CÁLCULO DO ICMS"), c("CAMPO_38"), direita()},
                 {q5, QStringLiteral("39 VALOR DO ICMS"), c("CAMPO_39"), direita()},
                 {q5, QStringLiteral("40 BASE DE CÁLCULO DO ICMS ST"), c("CAMPO_40"), direita()},
                 {q5, QStringLiteral("41 VALOR DO ICMS ST"), c("CAMPO_41"), direita()},
                 {q5, QStringLiteral("42 VALOR TOTAL DOS PRODUTOS"), c("CAMPO_42"), direita()}},
                kValorNegrito);
    y += kLinha;
    linhaCaixas(p, kEsq, y, kLinha,
                {{q5, QStringLiteral("43 VALOR DO FRETE"), c("CAMPO_43"), direita()},
                 {q5, QStringLiteral("44 VALOR DO SEGURO"), c("CAMPO_44"), direita()},
                 {q5, QStringLiteral("45 OUTRAS DESPESAS ACESSÓRIAS"), c("CAMPO_45"), direita()},
                 {q5, QStringLiteral("46 VALOR TOTAL DO IPI"), c("CAMPO_46"), direita()},
                 {q5, QStringLiteral("47 VALOR TOTAL DA NOTA"), c("CAMPO_47"), direita()}},
                kValorNegrito);
    y += kLinha;
    const double q3 = kLarg / 3;
    linhaCaixas(p, kEsq, y, kLinha,
                {{q3, QStringLiteral("48 Nº DO DAE - ICMS DA OPERAÇÃO"), c("CAMPO_48"), Qt::AlignCenter},
                 {q3, QStringLiteral("49 Nº DO DAE - ICMS DA PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"), c("CAMPO_49"), Qt::AlignCenter},
                 {q3, QStringLiteral("50 Nº E DATA DO AAD / AI"), c("CAMPO_50"), Qt::AlignCenter}});
    y += kLinha + kVao;

    // Carrier and volumes.
    p.titulo(QRectF(kEsq, y, kLarg, kTitulo), QStringLiteral("DADOS DO TRANSPORTADOR"));
    y += kTitulo;
    linhaCaixas(p, kEsq, y, kLinha,
                {{110, QStringLiteral("51 NOME / RAZÃO SOCIAL"), c("TRANSP_NOME")},
                 {40, QStringLiteral("52 CPF / CNPJ"), c("CAMPO_52"), Qt::AlignCenter},
                 {44, QStringLiteral("53 INSCRIÇÃO ESTADUAL"), c("CAMPO_53"), Qt::AlignCenter}});
    y += kLinha;
    linhaCaixas(p, kEsq, y, kLinha,
                {{110, QStringLiteral("54 ENDEREÇO"), c("CAMPO_54")},
                 {84, QStringLiteral("55 BAIRRO / DISTRITO"), c("CAMPO_55")}});
    y += kLinha;
    linhaCaixas(p, kEsq, y, kLinha,
                {{20, QStringLiteral("56 CEP"), c("TRANSP_CEP"), Qt::AlignCenter},
                 {52, QStringLiteral("57 MUNICÍPIO"), c("TRANSP_MUNICIPIO")},
                 {10, QStringLiteral("58 UF"), c("TRANSP_SIGLA_UF"), Qt::AlignCenter},
                 {22, QStringLiteral("59 PLACA"), c("TRANSP_PLACA"), Qt::AlignCenter},
                 {26, QStringLiteral("60 RENAVAM"), c("TRANSP_RENAVAM"), Qt::AlignCenter}});
    {
        // Box 61: the legend of the freight codes beside the code itself.
        const QRectF r(kEsq + 130, y, kLarg - 130, kLinha);
        p.retangulo(r);
        p.texto(QRectF(r.left() + 0.8, r.top() + 0.2, r.width() - 10, 2.3), QStringLiteral("61 FRETE POR CONTA (TOMADOR)"),
                Fonte{Pagina::kFonteLegenda, false, 3.2});
        p.texto(QRectF(r.left() + 0.8, r.top() + 2.8, r.width() - 10, 3.8),
                QStringLiteral("1 - REMETENTE   2 - DESTINATÁRIO   3 - OUTROS"), Fonte{5.2, false, 3.5});
        const QRectF quadro(r.right() - 7.5, r.top() + 1, 6.5, r.height() - 2);
        p.retangulo(quadro);
        p.texto(quadro, c("CAMPO_61"), Fonte{9, true}, Qt::AlignCenter);
    }
    y += kLinha;
    const double q6 = kLarg / 6;
    // Three calls make up one row of six boxes: the amounts use the numeric font and the two text
    // boxes the default one. The starting points at 0, 1 and 3 sixths must match the number of
    // boxes drawn before them.
    linhaCaixas(p, kEsq, y, kLinha, {{q6, QStringLiteral("62 QUANTIDADE"), c("CAMPO_62"), direita()}},
                vek::report::numerica(7.5));
    linhaCaixas(p, kEsq + q6, y, kLinha,
                {{q6, QStringLiteral("63 ESPÉCIE"), c("VOL_ESPECIE")},
                 {q6, QStringLiteral("64 MARCA"), c("VOL_MARCA")}});
    linhaCaixas(p, kEsq + 3 * q6, y, kLinha,
                {{q6, QStringLiteral("65 NUMERAÇÃO"), c("CAMPO_65"), direita()},
                 {q6, QStringLiteral("66 PESO BRUTO"), c("CAMPO_66"), direita()},
                 {q6, QStringLiteral("67 PESO LÍQUIDO"), c("CAMPO_67"), direita()}},
                vek::report::numerica(7.5));
    y += kLinha + kVao;

    // Additional data.
    p.titulo(QRectF(kEsq, y, kLarg, kTitulo), QStringLiteral("DADOS ADICIONAIS"));
    y += kTitulo;
    const double alturaAdicionais = 16;
    {
        const QRectF r(kEsq, y, 120, alturaAdicionais);
        p.retangulo(r);
        p.texto(QRectF(r.left() + 0.8, r.top() + 0.2, r.width() - 1.6, 2.3),
                QStringLiteral("68 INFORMAÇÕES COMPLEMENTARES / MOTIVO DA EMISSÃO"), Fonte{Pagina::kFonteLegenda, false, 3.2});
        p.textoQuebrado(QRectF(r.left() + 0.8, r.top() + 2.7, r.width() - 1.6, r.height() - 3), c("MEMO"),
                        Fonte{6.5, false, 4});
    }
    // Boxes 69 and 70 get an empty value and are left blank on paper; with 120 + 37 + 37 they
    // complete the row.
    p.caixa(QRectF(kEsq + 120, y, 37, alturaAdicionais), QStringLiteral("69 RESERVADO AO ZUFA"), QString());
    p.caixa(QRectF(kEsq + 157, y, 37, alturaAdicionais), QStringLiteral("70 RESERVADO AO FISCO"), QString());
    y += alturaAdicionais + kVao;

    // Control code, and the statement of whoever carries the goods.
    const double alturaFinal = 22;
    {
        const QRectF r(kEsq, y, 112, alturaFinal);
        p.retangulo(r);
        p.texto(QRectF(r.left() + 0.8, r.top() + 0.2, r.width() - 1.6, 2.3),
                QStringLiteral("71 CÓDIGO DE BARRAS / CÓDIGO DE ACESSO"), Fonte{Pagina::kFonteLegenda, false, 3.2});
        const QString codigo = c("CAMPO_71");
        // The bars and their digits appear only on a printed copy that has a code. The notice and
        // the status below have tests of their own and use the same area of the box, so the values
        // in the page's map decide what is seen here.
        if (copiaImpressa && !codigo.isEmpty()) {
            const CodigoBarrasI25 barras(codigo);
            const double largura = barras.modulos() * kModuloControle;
            // Centres the bars: a code 102.87 mm wide in the box of 112 leaves about 4.5 mm on
            // either side, and a scanner needs such blank space to find where the code begins and
            // ends.
            const double x0 = r.left() + (r.width() - largura) / 2;
            p.codigoBarras(QRectF(x0, r.top() + 3.2, largura, 13), barras, kModuloControle);
            p.texto(QRectF(r.left() + 1, r.top() + 16.8, r.width() - 2, 3.6), agrupado(codigo), Fonte{7, false, 4.5, Qt::black, true},
                    Qt::AlignCenter);
        }
        if (!c("NaoDocFiscal_01").isEmpty())
            p.texto(QRectF(r.left() + 1, r.top() + 3, r.width() - 2, 9), c("NaoDocFiscal_01"), Fonte{18, true, 8},
                    Qt::AlignCenter);
        if (!c("Status_Nota").isEmpty())
            p.texto(QRectF(r.left() + 1, r.top() + 12.5, r.width() - 2, 7.5), c("Status_Nota"), Fonte{14, true, 7},
                    Qt::AlignCenter);
    }
    {
        const QRectF r(kEsq + 112, y, kLarg - 112, alturaFinal);
        p.retangulo(r);
        const double xi = r.left() + 0.8;
        const double li = r.width() - 1.6;
        p.texto(QRectF(xi, r.top() + 0.2, li, 2.3), QStringLiteral("72 SITUAÇÃO DO ENVOLVIDO:"),
                Fonte{Pagina::kFonteLegenda, true, 3.2});
        p.texto(QRectF(xi, r.top() + 2.6, li, 2.6),
                QStringLiteral("1 - REMETENTE   2 - DESTINATÁRIO   3 - TRANSPORTADOR   4 - DETENTOR   5 - MOTORISTA"),
                Fonte{5, false, 3.2});
        p.textoQuebrado(QRectF(xi, r.top() + 5.6, li, 4.4),
                        QStringLiteral("DECLARO ESTAR CIENTE E DE ACORDO COM OS DADOS APOSTOS NESTE DOCUMENTO FISCAL"),
                        Fonte{5, true, 3.5});
        // Signature lines: name and identity side by side, the signature below.
        const double yl1 = r.top() + 14.2;
        const double yl2 = r.top() + 19.2;
        // Splits the first line at 58 percent of the box. The name's line stops 2 mm before that
        // point, so the two lines read as separate fields.
        const double meio = r.left() + r.width() * 0.58;
        p.linha(QPointF(xi, yl1), QPointF(meio - 2, yl1), 0.15);
        p.linha(QPointF(meio, yl1), QPointF(r.right() - 0.8, yl1), 0.15);
        p.linha(QPointF(xi, yl2), QPointF(r.right() - 0.8, yl2), 0.15);
        p.texto(QRectF(xi, yl1 + 0.2, meio - xi - 2, 2), QStringLiteral("NOME"), Fonte{4.3, false, 3.2});
        p.texto(QRectF(meio, yl1 + 0.2, r.right() - meio - 1, 2), QStringLiteral("DOC. IDENTIDADE"), Fonte{4.3, false, 3.2});
        p.texto(QRectF(xi, yl2 + 0.2, li, 2), QStringLiteral("ASSINATURA"), Fonte{4.3, false, 3.2});
    }
    y += alturaFinal;

    // The page number is the text in the map, not one worked out from indice.
    p.texto(QRectF(kEsq, y + 0.5, kLarg, 3.5), QStringLiteral("Página ") + c("PAGINA"), Fonte{6.5}, Qt::AlignRight | Qt::AlignVCenter);
}

// ---------------------------------------------------------------- DAE

RelatorioDAE::RelatorioDAE(const QMap<QString, QString> &parametros) : m_p(parametros) {}

namespace {

// The slip has its own frame, from 10 to 200 mm, so the invoice's margin and width must not be
// mixed into its rows.
constexpr double kEsqDAE = 10;
constexpr double kLargDAE = 190;

// Heading, identification and taxpayer of one part of the slip; returns the
// y below them.
double topoDAE(Pagina &p, const QMap<QString, QString> &v, double y)
{
    auto c = [&](const char *nome) { return v.value(QLatin1String(nome)); };
    const double alturaTopo = 16;
    p.retangulo(QRectF(kEsqDAE, y, 140, alturaTopo));
    cabecalhoDepartamento(p, QRectF(kEsqDAE, y, 140, 10), 8);
    p.texto(QRectF(kEsqDAE + 2, y + 10.5, 136, 5), QStringLiteral("DOCUMENTO DE ARRECADAÇÃO ESTADUAL - DAE"), Fonte{10, true},
            Qt::AlignCenter);
    p.caixa(QRectF(kEsqDAE + 140, y, 50, alturaTopo), QStringLiteral("VENCIMENTO"), c("CAMPO_00"), Qt::AlignCenter,
            Fonte{12, true});
    // The blocks of 16, 11, 7.5 and 7.5 mm make 42 in all, so a call with y = 10 returns 52. Both
    // parts of the slip continue from the returned value, and a change here moves them both.
    y += alturaTopo;

    const double alturaId = 11;
    {
        const QRectF r(kEsqDAE, y, 80, alturaId);
        p.retangulo(r);
        p.texto(QRectF(r.left() + 0.8, r.top() + 0.2, 60, 2.3), QStringLiteral("TIPO DE IDENTIFICAÇÃO"),
                Fonte{Pagina::kFonteLegenda, false, 3.2});
        // Each code stays on one line with its name ("4 -" at a line's end,
        // "CPF" on the next, read as two things).
        QString legenda = QStringLiteral("1 - INSCRIÇÃO ESTADUAL   2 - INSCRIÇÃO PRODUTOR RURAL   3 - CNPJ   4 - CPF   "
                                         "5 - OUTROS   6 - RENAVAM");
        // The three plain spaces between entries do not match the pattern, so the text can still
        // wrap there. A name of several words can also still break between its words.
        legenda.replace(QStringLiteral(" - "), QStringLiteral("\u00A0\u2011\u00A0")); // no-break space and hyphen
        p.textoQuebrado(QRectF(r.left() + 0.8, r.top() + 2.8, r.width() - 12, r.height() - 3), legenda,
                        Fonte{5, false, 3.5});
        const QRectF quadro(r.right() - 9.5, r.top() + 2.5, 8, r.height() - 4);
        p.retangulo(quadro);
        p.texto(quadro, c("CAMPO_06"), Fonte{11, true}, Qt::AlignCenter);
    }
    p.caixa(QRectF(kEsqDAE + 80, y, 55, alturaId), QStringLiteral("Número Identificação"), c("CAMPO_07"), Qt::AlignCenter,
            Fonte{10, true});
    p.caixa(QRectF(kEsqDAE + 135, y, 55, alturaId), QStringLiteral("Código Município em QK (para produtor rural e não inscrito)"),
            c("CAMPO_08"), Qt::AlignCenter, Fonte{10, true});
    y += alturaId;

    const double l = 7.5;
    const Fonte f{8.5};
    linhaCaixas(p, kEsqDAE, y, l,
                {{130, QStringLiteral("Nome:"), c("CAMPO_01")}, {60, QStringLiteral("Telefone:"), c("CAMPO_05")}}, f);
    y += l;
    linhaCaixas(p, kEsqDAE, y, l,
                {{110, QStringLiteral("Endereço:"), c("CAMPO_02")},
                 {62, QStringLiteral("Município:"), c("CAMPO_03")},
                 {18, QStringLiteral("UF:"), c("CAMPO_04"), Qt::AlignCenter}},
                f);
    return y + l;
}

} // namespace

// There is only one page, so the index is not used. Both parts read the same map, which keeps the
// taxpayer's half and the bank's half in agreement.
void RelatorioDAE::desenhaPagina(Pagina &p, int)
{
    auto c = [&](const char *nome) { return m_p.value(QLatin1String(nome)); };
    const double dir = kEsqDAE + kLargDAE;

    // Upper part: the taxpayer's.
    double y = topoDAE(p, m_p, 10);
    const double l = 7.5;
    linhaCaixas(p, kEsqDAE, y, l,
                {{95, QStringLiteral("Mês Ano de Referência"), c("CAMPO_09"), Qt::AlignCenter},
                 {95, QStringLiteral("Nº Documento (autuação, dívida ativa e parcelamento)"), c("CAMPO_10"), Qt::AlignCenter}},
                Fonte{8.5, true});
    y += l;

    const double alturaHistorico = 42;
    {
        const QRectF r(kEsqDAE, y, 140, alturaHistorico);
        p.retangulo(r);
        const double x = r.left() + 1.5;
        const double w = r.width() - 3;
        p.texto(QRectF(x, y + 0.5, w, 3), QStringLiteral("Histórico"), Fonte{Pagina::kFonteLegenda + 1, true});
        p.texto(QRectF(x, y + 4, w, 4), QStringLiteral("Nota Fiscal: ") + c("CAMPO_11"), Fonte{8.5, true});
        p.texto(QRectF(x, y + 8, w, 4), QStringLiteral("Serviço: NOTA FISCAL TESSIRA ICMS"), Fonte{8.5});
        p.linha(QPointF(r.left(), y + 13), QPointF(r.right(), y + 13), 0.15);
        p.texto(QRectF(x, y + 13.5, w, 3), QStringLiteral("Valores a pagar"), Fonte{Pagina::kFonteLegenda + 1, true});
        // The description is 40 mm narrower than the text area and ends where the amount begins,
        // at 41.5 mm from the right edge, so the two cannot run into each other.
        p.texto(QRectF(x, y + 17, w - 40, 4), QStringLiteral("311-1    NOTA FISCAL TESSIRA ICMS"), Fonte{8.5});
        p.texto(QRectF(r.right() - 41.5, y + 17, 40, 4), c("CAMPO_12"), vek::report::numerica(8.5, true),
                Qt::AlignRight | Qt::AlignVCenter);
        p.linha(QPointF(r.left(), y + 22.5), QPointF(r.right(), y + 22.5), 0.15);
        p.texto(QRectF(x, y + 23, w, 3), QStringLiteral("Informações Complementares:"), Fonte{Pagina::kFonteLegenda + 1, true});
        const struct {
            const char *rotulo;
            QString valor;
        } linhas[] = {{"MUNICÍPIO INÍCIO DE TRANSPORTE", c("CAMPO_18")},
                      {"VALOR ICMS FRETE", c("Campo_13_1")},
                      {"VALOR ICMS OPERAÇÃO", c("Campo_13_2")}};
        // Three lines at a step of 4.8 end at 40.6 mm, within the 42 of the block; a fourth would
        // need a taller block.
        double yl = y + 26.5;
        for (const auto &ln : linhas) {
            p.texto(QRectF(x, yl, 62, 4.5), QString::fromUtf8(ln.rotulo), Fonte{8});
            // Amounts are told from the place name by their text: a value that starts with "R$"
            // goes to the right, anything else to the left.
            p.texto(QRectF(x + 62, yl, w - 62, 4.5), ln.valor, Fonte{8, true},
                    (ln.valor.startsWith(QStringLiteral("R$")) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            yl += 4.8;
        }
    }
    p.caixa(QRectF(kEsqDAE + 140, y, 50, 12), QStringLiteral("TOTAL"), c("CAMPO_12"), Qt::AlignRight,
            vek::report::numerica(11, true));
    p.caixa(QRectF(kEsqDAE + 140, y + 12, 50, alturaHistorico - 12), QStringLiteral("Autenticação"), QString());
    y += alturaHistorico;

    p.caixa(QRectF(kEsqDAE, y, kLargDAE, 9), QStringLiteral("Linha Digitável:"), c("CAMPO_14"), Qt::AlignCenter,
            Fonte{10.5, true, 6, Qt::black, true});
    y += 9;
    p.texto(QRectF(kEsqDAE, y + 0.5, kLargDAE, 4),
            QStringLiteral("Sr. Caixa, este documento deve ser recebido exclusivamente pela leitura do código de barras ou "
                           "linha digitável."),
            Fonte{7, true});
    y += 4.5;
    p.texto(QRectF(kEsqDAE, y, 95, 4), QStringLiteral("FLUXO: 1ª VIA: CONTRIBUINTE"), Fonte{7});
    p.texto(QRectF(kEsqDAE + 95, y, 95, 4), QStringLiteral("MOD. WEB 06.01.11"), Fonte{7}, Qt::AlignRight | Qt::AlignVCenter);
    y += 4;

    // Cut line between the two parts.
    const double corte = y + 5;
    p.linha(QPointF(kEsqDAE - 4, corte), QPointF(dir + 4, corte), 0.2, Qt::DashLine);

    // Lower part: the bank's.
    y = topoDAE(p, m_p, corte + 5);
    const double quinto = kLargDAE / 5;
    linhaCaixas(p, kEsqDAE, y, l,
                {{quinto, QStringLiteral("Nosso Número"), c("CAMPO_10"), Qt::AlignCenter},
                 {quinto, QStringLiteral("Valor"), c("CAMPO_12"), Qt::AlignRight},
                 {quinto, QStringLiteral("Acréscimos"), c("CAMPO_16"), Qt::AlignRight},
                 {quinto, QStringLiteral("Juros"), c("CAMPO_17"), Qt::AlignRight},
                 {quinto, QStringLiteral("TOTAL"), c("CAMPO_12"), Qt::AlignRight}},
                vek::report::numerica(8.5, true));
    y += l + 2;

    const double larguraCodigo = 145;
    p.texto(QRectF(kEsqDAE, y, larguraCodigo, 5), c("CAMPO_14"), Fonte{10.5, true, 6, Qt::black, true}, Qt::AlignCenter);
    // The bars come from CAMPO_15, while the line printed above them is CAMPO_14. If the digits do
    // not make a valid code the bars are left out and the typed line still appears.
    const CodigoBarrasI25 barras(c("CAMPO_15"));
    if (barras.valido()) {
        const double largura = barras.modulos() * kModuloDAE;
        // Bars of 133.65 mm would start 5.7 mm inside the 145 mm area. They end 19 mm below y,
        // just within the 20 mm of the box beside them.
        p.codigoBarras(QRectF(kEsqDAE + (larguraCodigo - largura) / 2, y + 6, largura, 13), barras, kModuloDAE);
    }
    p.caixa(QRectF(kEsqDAE + larguraCodigo, y, kLargDAE - larguraCodigo, 20), QStringLiteral("Autenticação"), QString());
    y += 21;
    p.texto(QRectF(kEsqDAE + 95, y, 95, 4), QStringLiteral("MOD. WEB 06.01.11"), Fonte{7}, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace vek::impressao
