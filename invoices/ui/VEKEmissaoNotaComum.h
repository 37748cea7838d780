#pragma once
// Small builders shared by the invoice window's page code: a bound edit, a
// plain (display) box, a bound lookup combo, a tool button, a caption with
// its control in a grid row.
#include "core/VEKUtils.h"
#include "platform/dataset/Vinculos.h"
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vek::emissao {

// The requester that issues as a micro-entrepreneur (no freight of its own,
// its own note types).
inline const QString kRequerenteMei = QStringLiteral("MICROEMPREENDEDOR INDIVIDUAL (MEI)");

QLineEdit *edicao(QWidget *pai, const QString &nome, dataset::FonteDados *f, const QString &campo, int maximo = 0);
QLineEdit *caixa(QWidget *pai, const QString &nome, bool habilitada = false);
QComboBox *lista(QWidget *pai, const QString &nome, dataset::FonteDados *f, const QString &campo,
                 dataset::ConjuntoDados *conjunto, const QString &chave, const QString &mostrado);
QToolButton *botao(QWidget *pai, const QString &nome, const QString &texto, const QString &dica = QString());
// A money, weight or quantity box: the typing filter rebuilds the text from
// its digits, and the binding learns of each change as of a typed one.
void filtroDigitacao(QLineEdit *e, TipoDigitacao tipo);
void linha(QGridLayout *g, int l, int c, const QString &texto, QWidget *w, int largura = 1);

} // namespace vek::emissao
