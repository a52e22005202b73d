// Character codes that the readers compare against, by name.
export const LF = 10;
export const CR = 13;
export const QUOTE = 34; // "
export const HASH = 35; // #
export const AMP = 38; // &
export const RIGHT_PAREN = 41; // )
export const STAR = 42; // *
export const COMMA = 44; // ,
export const MINUS = 45; // -
export const SLASH = 47; // /
export const DIGIT_0 = 48;
export const DIGIT_9 = 57;
export const SEMICOLON = 59; // ;
export const LESS = 60; // <
export const GREATER = 62; // >
export const LEFT_BRACKET = 91; // [
export const RIGHT_BRACKET = 93; // ]
export const CAPITAL_X = 88;
export const LOWER_A = 97;
export const LOWER_F = 102;
export const LOWER_X = 120;
export const SPACE = 32; // the first character that is not a control character
export const DEL = 127;

export function isDigit(c) { return c >= DIGIT_0 && c <= DIGIT_9; }
