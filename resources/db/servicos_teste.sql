/* Test builds only: the services of rows 1, 3 and 4 on the homologation and
   pre-production hosts (placeholders, set per installation). */
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (5, 'Recepção/Cancelamento de Sequência Numérica (Internet) - (HOMOLOGAÇÃO)',
          'homologacao.urx.qk.example/ws/ServicosSequenciasNumericasVEKService?wsdl', 'http');
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (6, 'Atualização de Notícias - (HOMOLOGAÇÃO)',
          'homologacao.urx.qk.example/ws/NoticiasAplicativosService?wsdl', 'http');
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (7, 'Transmissão de Arquivos - (HOMOLOGAÇÃO)',
          'homologacao.urx.qk.example/ganto/ctrl/GANTO/PELDRA/LOGIN?ACAO=VERIFICAR&versao=1.06.00', 'http');
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (8, 'Recepção/Cancelamento de Sequência Numérica (Internet) - (PRÉ PRODUÇÃO)',
          'preproducao.urx.qk.example/ws/ServicosSequenciasNumericasVEKService?wsdl', 'http');
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (9, 'Atualização de Notícias - (PRÉ PRODUÇÃO)',
          'preproducao.urx.qk.example/ws/NoticiasAplicativosService?wsdl', 'http');
INSERT INTO TBWEB_SERVICE (ID_WEB_SERVICE, DS_WEB_SERVICE, DS_URL_WEB_SERVICE, DS_HTTP_HTTPS)
  VALUES (10, 'Transmissão de Arquivos - (PRÉ PRODUÇÃO)',
          'preproducao.urx.qk.example/ganto/ctrl/GANTO/PELDRA/LOGIN?ACAO=VERIFICAR&versao=1.06.00', 'http');
