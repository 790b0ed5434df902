// Puts the article table into thread order: rows of one subject together,
// subject groups by the date of their earliest article, and within a group
// the articles that start a thread first, then the replies by depth and date.
#pragma once

/// Reorders rows 1..count in place; count and selected stay as they are.
void orderArticles();
