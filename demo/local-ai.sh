#!/bin/sh
# The demo school's stand-in for the local AI command-line tool: called as
#   local-ai.sh -p <prompt> --model <name> --output-format text
# it answers with one JSON object built from the prompt, as the real tool would
# be asked to. LUMERA_DEMO_AI_MODE=fail|login|empty|slow shows the failures.
prompt=""
model=""
while [ $# -gt 0 ]; do
  case "$1" in
    -p) prompt="$2"; shift 2 ;;
    --model) model="$2"; shift 2 ;;
    --output-format) shift 2 ;;
    *) shift ;;
  esac
done

case "${LUMERA_DEMO_AI_MODE:-}" in
  fail) echo "Ошибка: модель $model недоступна" >&2; exit 1 ;;
  login) echo "Invalid API key · Please run /login" >&2; exit 1 ;;
  empty) exit 0 ;;
  slow) sleep 600 ;;
esac

if [ -z "$prompt" ]; then
  echo "error: -p <prompt> is required" >&2
  exit 2
fi

sleep 1
# The client's name and her last deal, as the school's prompt gives them.
name=$(printf '%s\n' "$prompt" | sed -n 's/^Клиентка: //p' | head -n 1 | tr -d '"\\')
deal=$(printf '%s\n' "$prompt" | sed -n 's/^Сделка [^:]*: //p' | head -n 1 | tr -d '"\\')
[ -n "$name" ] || name="клиентка"
first=${name%% *}
[ -n "$deal" ] || deal="курс для молодых мам"

cat <<JSON
{
  "summary": "$name — тёплый контакт: покупала $deal, отвечает на сообщения. Стоит предложить следующий шаг, пока интерес не остыл.",
  "opportunities": [
    {"title": "Завершила покупку $deal и открывала уроки на этой неделе"},
    {"title": "Спрашивала в чате про индивидуальные консультации"}
  ],
  "product": {"title": "Индивидуальная консультация с куратором", "reason": "Подходит к пройденному курсу и закрывает вопросы из переписки."},
  "message": {"channel": "whatsapp", "text": "$first, здравствуйте! Видим, что вы уже прошли часть $deal. Хотите разобрать ваши вопросы лично с куратором? Могу записать на удобное время."},
  "warnings": ["Проверьте, не писал ли ей уже другой менеджер сегодня"]
}
JSON
