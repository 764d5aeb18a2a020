// How the server names an article and its leaves in the catalogue's paths.
#include <gtest/gtest.h>

#include "app/catalogue/larticle_record.h"

namespace vorelan {
namespace {

TEST(ArticleRecord, EnteteEscapesBackslashFirstThenPathCharacters) {
  EXPECT_EQ(Entete("3400930000011"), "articles.article-code=3400930000011");
  EXPECT_EQ(Entete("A.B-C=D"), "articles.article-code=A\\.B\\-C\\=D");
  EXPECT_EQ(Entete("X\\"), "articles.article-code=X\\\\");
  EXPECT_EQ(Entete("P\\.Q"), "articles.article-code=P\\\\\\.Q");
  EXPECT_EQ(ArticleColumn("code"), "articles.article.code");
}

TEST(ArticleRecord, ArticleFieldIsOneLeafOfTheEscapedArticle) {
  EXPECT_EQ(ArticleField("A.B", CONST_STATS_EN_STOCK),
            "articles.article-code=A\\.B.stats.en_stock");
}

}  // namespace
}  // namespace vorelan
